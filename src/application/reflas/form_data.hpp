// The prices that fill a delivery form: the supplier prices of TBS, loose fruit (brondolan) and
// raw weight (berat mentah) that apply at a mill on the delivery day, in whole rupiah per kg.
// Only reads: nothing is written, no right is asked, no offline path of its own (the price
// queries fall back to the local copy themselves).
#pragma once

#include "infrastructure/database/pool.hpp"
#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <functional>
#include <string>

namespace cvv::application::reflas {

enum class PriceTable { Tbs, Brondolan, BeratMentah };

// One price query: the table's rows for the filter object, or its error.
using PriceQuery = std::function<Result<db::Rows>(PriceTable, const json::Json& filter)>;

// The price-table reads of the master data (server first, local copy as fallback).
PriceQuery master_price_query(Services& services);

struct PrepareReflasFormDataCommand {
  PriceQuery query;
  std::string mill_id;  // passed to the queries unchanged
  std::string tanggal;  // "%Y-%m-%d"

  // {"hargaTbs": n, "hargaBrondolan": n or null, "hargaBeratMentah": n or null}. The queries
  // run one after another: three for TBS, two for each optional price (a failed first query of an
  // optional price skips its second).
  Result<json::Json> execute() const;
};

}  // namespace cvv::application::reflas

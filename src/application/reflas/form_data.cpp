// The delivery form's prices. A TBS price is the row of the day, else the latest row up to the
// day, else the mill's earliest row at all: a mill priced only after the day still has a price to
// start from. Brondolan and raw-weight prices stop after the second try and may be missing.
#include "application/reflas/form_data.hpp"

#include "application/master_data/queries.hpp"
#include "domain/calculations/rows.hpp"
#include "domain/value_objects/money.hpp"
#include "support/time.hpp"

#include <optional>

namespace cvv::application::reflas {

namespace {

// What the date parser says of a text that is no "%Y-%m-%d" calendar date.
std::string date_fault(std::string_view text) {
  if (text.empty()) return "premature end of input";
  bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-';
  for (std::size_t i = 0; shaped && i < text.size(); ++i)
    if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9')) shaped = false;
  return shaped ? "input is out of range" : "input contains invalid characters";
}

// The first row's supplier price, when it is a JSON number.
std::optional<std::int64_t> first_price(const db::Rows& rows) {
  if (rows.empty() || !rows.front().is_object()) return std::nullopt;
  auto it = rows.front().find("hargaKeSupplier");
  if (it == rows.front().end() || !it->is_number()) return std::nullopt;
  return domain::whole_rupiah(it->get<double>());
}

// The row of the day, else the newest up to the day, else (TBS only) the oldest of the mill's rows.
// Only the first row counts: a null price there moves on to the next try. A failed query is the
// error; no price at all is nothing.
Result<std::optional<std::int64_t>> lookup(const PriceQuery& query, PriceTable table, const std::string& mill_id,
                                           const std::string& day) {
  auto on_day = query(table, json::Json{{"millId", mill_id}, {"tanggalFrom", day}, {"tanggalTo", day}, {"limit", 1}});
  if (!on_day) return fail(std::move(on_day.error()));
  if (auto p = first_price(*on_day)) return p;
  auto before = query(table, json::Json{{"millId", mill_id}, {"tanggalTo", day}, {"limit", 100}});
  if (!before) return fail(std::move(before.error()));
  domain::sort_newest_first(*before);
  if (auto p = first_price(*before); p || table != PriceTable::Tbs) return p;
  auto any = query(table, json::Json{{"millId", mill_id}, {"limit", 100}});
  if (!any) return fail(std::move(any.error()));
  domain::sort_oldest_first(*any);
  return first_price(*any);
}

json::Json optional_price(const PriceQuery& query, PriceTable table, const std::string& mill_id,
                          const std::string& day) {
  auto p = lookup(query, table, mill_id, day);
  if (!p || !*p) return nullptr;
  return **p;
}

}  // namespace

PriceQuery master_price_query(Services& services) {
  return [&services](PriceTable table, const json::Json& filter) -> Result<db::Rows> {
    using master_data::List;
    const List list = table == PriceTable::Tbs         ? List::HargaTbs
                      : table == PriceTable::Brondolan ? List::HargaBrondolan
                                                       : List::HargaBeratMentah;
    return master_data::read_rows(services, master_data::list_kind(list), std::nullopt, filter);
  };
}

Result<json::Json> PrepareReflasFormDataCommand::execute() const {
  auto date = time::parse_date(tanggal);
  if (!date) return fail(Error::invalid_argument("Invalid date format: " + date_fault(tanggal)));
  const std::string day = time::format_date(*date);

  auto tbs = lookup(query, PriceTable::Tbs, mill_id, day);
  if (!tbs) return fail(std::move(tbs.error()));
  if (!*tbs) return fail(Error::not_found("Harga TBS tidak ditemukan"));

  json::Json out = json::Json::object();
  out["hargaTbs"] = **tbs;
  out["hargaBrondolan"] = optional_price(query, PriceTable::Brondolan, mill_id, day);
  out["hargaBeratMentah"] = optional_price(query, PriceTable::BeratMentah, mill_id, day);
  return out;
}

}  // namespace cvv::application::reflas

// The rules that adapt records of some tables to their local tables inside the upsert (see
// add_save_rule). None of them makes a save fail.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "infrastructure/database_helpers/company_lookup.hpp"

#include <string_view>

namespace cvv::db {

// Registers the built-in rules once; the upsert calls it before its first save.
void install_table_save_rules();

// The company check of a mill record: when the company its `ptId` (else `pt_id`) names is not
// a live local row, `lookup` allows it and the server is reachable, the company is fetched and
// cached. On a connection inside a transaction the server is never asked (only the local row
// counts). The record's company id is never changed: a mill keeps its link while the company
// cannot be looked up. Log lines carry `tag` ("DB-SAVE-UPSERT", "API-FIRST-GET", ...).
void ensure_mill_company_cached(Connection& c, const json::Json& record, std::string_view tag, CompanyLookup lookup);

// Removes every key that is not one of the 14 columns a stored company keeps.
void keep_company_columns(json::Json& record);

// A nota that names its supplier only in `_embed.supplier` or `supplier` gets `supplierId`.
void lift_nota_supplier_id(json::Json& record);
// A photo given as anything but a path becomes none; a record without the photo key keeps the
// stored photo.
void normalise_nota_photo(json::Json& record);

// Adds reflas.harga_berat_mentah when the local table lacks it.
void ensure_reflas_harga_berat_mentah_column(Connection& c);

}  // namespace cvv::db

// The date order and the sums of JSON rows (price rows, berita acara items, deliveries) as the
// server and the local store hand them over. One rule for every caller: a price picked newest
// first and a berita acara's netto total must never differ between two commands.
#pragma once

#include "support/json.hpp"

#include <span>
#include <vector>

namespace cvv::domain {

// Stable, by the text of `tanggal` compared byte by byte; a row without a text `tanggal` counts
// as the empty text (last newest first, first oldest first). The texts are compared, not the
// dates: "2025-1-5" comes after "2025-01-31".
void sort_newest_first(std::vector<json::Json>& rows);
void sort_oldest_first(std::vector<json::Json>& rows);

// Σ `netto`, in row order, in doubles; a member that is not a JSON number (text "500" too) or a
// row that is not an object adds 0. Not rounded: the caller rounds.
double netto_total(std::span<const json::Json> rows);

// Σ `netto` × `hargaKontrakMill` under the same reading; not rounded.
double contract_value_total(std::span<const json::Json> rows);

}  // namespace cvv::domain

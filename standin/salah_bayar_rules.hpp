// The wrong-payment cases (salah bayar) as the server keeps them: a delivery of a BA's mill and
// period that the BA does not list is opened as a "missing" case when the BA is reconciled; the
// list with its filters. How a request reaches these rules is delivery_routes.cpp's.
#pragma once

#include "book.hpp"
#include "route_kit.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace standin {

inline constexpr std::string_view kSalahBayar = "salah-bayar";

Answer salah_bayar_missing();

// Filters: status, jenisKesalahan, beritaAcaraId (exact), search (delivery number, note or
// supplier, any case), tanggalFrom / tanggalTo (the delivery's day). Newest first.
Answer list_salah_bayar(Book& book, std::string_view query);

// After a reconciliation of `ba`: each of `left_out` (deliveries of its mills and period that no
// item took) gets an open "missing" case unless one is already open or confirmed for it; open
// "missing" cases of the BA whose delivery is no longer left out are dropped.
void open_missing_cases(Book& book, const nlohmann::json& ba, const std::vector<nlohmann::json>& left_out,
                        const Actor& who, const std::string& now);

// A cancelled reconciliation: the BA's open "missing" cases go (the ones an owner acted on stay).
void drop_open_missing_cases(Book& book, const std::string& ba_id, const Actor& who, const std::string& now);

}  // namespace standin

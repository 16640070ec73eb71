// The mills' reports (berita acara, BA) as the server keeps them: the list with its filters, the
// read with its items and their deliveries, the save (items kept as records of their own, the
// totals worked out here), the reconciliation of the items against the mill's deliveries, and
// the invoices of reconciled BA. How a request reaches these rules is delivery_routes.cpp's.
#pragma once

#include "book.hpp"
#include "route_kit.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace standin {

Answer ba_missing();

// Plain array, or {data: {data, meta}} when the query names `page` or `limit`.
Answer list_berita_acaras(Book& book, std::string_view query);
Answer read_berita_acara(Book& book, const nlohmann::json& ba);
// `stored`: nothing for a new BA.
Answer save_berita_acara(Book& book, const nlohmann::json* stored, const std::string& body_text, const Actor& who,
                         const std::string& now);
// A live BA of the company, the mill (none when not asked) and exactly the period:
// {isDuplicate, existingBA: {id, createdByNama, createdAt, totalReflas} of the newest, or null}.
Answer check_duplicate_ba(Book& book, std::string_view query);
// The reconciliation: an empty `matches` matches every item against the deliveries of the BA's
// mills and period; one or more matches link items by hand (rekonsiliasi_rules.cpp).
Answer reconcile_berita_acara(Book& book, nlohmann::json ba, const std::string& body_text, const Actor& who,
                              const std::string& now);

Answer invoice_missing();
// `stored`: nothing for a new invoice; one invoice per reconciled ("selesai") BA.
Answer save_invoice(Book& book, const nlohmann::json* stored, const std::string& body_text, const Actor& who,
                    const std::string& now);

// What a reconciled BA bills, in whole rupiah: its invoice's figures once it has one, else worked
// out from its matched deliveries the way its invoice would be.
struct BaTotals {
  long long dpp = 0, ppn = 0, pph = 0, total = 0;
};
BaTotals ba_totals(Book& book, const nlohmann::json& ba);

// The BA's matched deliveries as an invoice is made of them: {beritaAcaraId, reflas: [...]}.
Answer invoice_raw(Book& book, const nlohmann::json& ba);
// The invoice of a reconciled BA, once: the sent DPP and taxes must be the server's own
// (DPP = Σ netto × contract price rounded once, PPN 11 %, PPh 0.25 %); a draft invoice is made
// and the BA points at it.
Answer commit_invoice(Book& book, nlohmann::json ba, const std::string& body_text, const Actor& who,
                      const std::string& now);

}  // namespace standin

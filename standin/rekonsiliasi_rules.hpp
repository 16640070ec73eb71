// The reconciliation of a berita acara as the server runs it: the matching of every item against
// the deliveries of the BA's mills and period, the manual link of one item (with the number
// correction kept for its undo), the cancellation, the deletion, the tax rates, and the twins of
// a BA with their merge. How a request reaches these rules is delivery_routes.cpp's.
#pragma once

#include "book.hpp"
#include "route_kit.hpp"

#include <nlohmann/json.hpp>

#include <string>

namespace standin {

// POST /berita-acara/{id}/rekonsiliasi is reconcile_berita_acara (berita_acara_rules.hpp); its
// answer's `results` list every item as the progress messages tell it.

// Releases the BA's deliveries and resets its items: {reflasDilepas, itemDireset}. Refused while
// the BA has an invoice, a tax invoice or a payment booked against it.
Answer cancel_reconciliation(Book& book, nlohmann::json ba, const Actor& who, const std::string& now);

// Soft-deletes a BA that is not reconciled ("belum") and has no invoice.
Answer delete_ba(Book& book, nlohmann::json ba, const Actor& who, const std::string& now);

// {ppnPercent, pphPercent}, each 0..100: the BA's totals worked out again from its DPP.
Answer set_ppn_pph(Book& book, nlohmann::json ba, const std::string& body_text, const Actor& who,
                   const std::string& now);

// {current, duplicates, itemOverlaps}: twins share company, mill and period, or more than half
// of the delivery numbers of the smaller one; an overlap shares some numbers without being a twin.
Answer check_ba_twins(Book& book, const nlohmann::json& ba);

// Deletes a BA found to be a twin and holding no linked delivery.
Answer delete_duplicate_ba(Book& book, nlohmann::json ba, const Actor& who, const std::string& now);

// {sourceBaIds}: their items move to `target` (a number the target already has is dropped), the
// sources are deleted; sources with an invoice are refused. {movedItems, dedupedItems,
// deletedSources}.
Answer merge_duplicate_bas(Book& book, nlohmann::json target, const std::string& body_text, const Actor& who,
                           const std::string& now);

}  // namespace standin

// The purchase receipts (nota) as the server keeps them: creation from deliveries, the list with
// its filters, the approval cycle with its rules (no approval of one's own nota, one approval per
// approver and round, the configured number of approvals), revisions, edits, items,
// corrections with their history and the print mark. The server computes every total and
// decides every status. How a request reaches these rules is nota_routes.cpp's.
#pragma once

#include "book.hpp"
#include "route_kit.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace standin {

// The totals the server keeps for a nota: every figure from its items, deductions and verified
// payments.
void recompute(nlohmann::json& nota);

// A deduction already taken off the credit or ledger entry it names.
bool deduction_booked(const nlohmann::json& cut);
// What live notas other than `except_nota` deduct, not yet booked, from the credit (`link`
// "kreditId") or ledger entry ("utangPiutangId") `id`: held for them.
double reserved_elsewhere(Book& book, std::string_view link, const std::string& id, const std::string& except_nota);
// The links of a nota's unbooked deductions: a credit or receivable of the nota's supplier, no
// more of it than is left after what other notas hold; never a debt the business owes.
std::optional<Answer> check_links(Book& book, const std::string& supplier_id, const std::string& nota_id,
                                  const nlohmann::json& potongan);

// A delivery on a nota changed in value: its item priced again, the totals worked out, the round's
// approvals cleared. Refused (nothing changed) on an approved nota, or when the deductions
// would exceed the new worth.
std::optional<Answer> follow_delivery(Book& book, const nlohmann::json& delivery, const Actor& who,
                                      const std::string& now, nlohmann::json& nota);

Answer nota_missing();
// The nota as answered: its supplier named, the approvals of the round counted, the correction
// history left out.
nlohmann::json present_nota(Book& book, nlohmann::json nota);

Answer list_notas(Book& book, std::string_view query, const Actor& who);
// `configured`: the approvals a nota needs, as the server decided it; `sequence` numbers the notas.
Answer create_nota(Book& book, const nlohmann::json& body, const Actor& who, const std::string& now, int configured,
                   long& sequence);

// One stored nota under a rule: its lists made lists, and the request's body (nothing when it is
// not an object).
struct NotaCase {
  Book& book;
  const Actor& who;
  std::string now;
  nlohmann::json nota;
  std::string id;
  std::string status;  // as stored before the rule
  std::optional<nlohmann::json> body;
};
// Nothing when no live nota has the id.
std::optional<NotaCase> open_nota(Book& book, const Actor& who, const std::string& id, const std::string& body_text);

Answer read_nota(NotaCase& c);
Answer edit_nota(NotaCase& c);
Answer delete_nota(NotaCase& c);
// "approve", "reject", "request-revision" or "mark-approval-complete".
Answer decide_nota(NotaCase& c, std::string_view action);
Answer submit_revision(NotaCase& c);
Answer mark_printed(NotaCase& c);
enum class ItemChange { Add, Remove };
// Items of a nota in approval, or (`correction`) of an approved one; `item_id`: the removed item
// the path names (a correction names it in its body).
Answer change_items(NotaCase& c, ItemChange change, bool correction, const std::string& item_id);
Answer correction_history(NotaCase& c);
Answer correct_payment_method(NotaCase& c, const std::string& pembayaran_id);

}  // namespace standin

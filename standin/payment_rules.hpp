// Supplier payments, their verification, supplier credit with its deductions, and the ledger of
// debts and receivables, as the server keeps them. The rules live here: a payment only on a nota
// that is ready to pay or partly paid, never above what is left to pay, one verification per
// payment, and a credit's deductions never above its remainder. How a request reaches them is
// payment_routes.cpp's.
#pragma once

#include "book.hpp"
#include "route_kit.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

// A remainder this small may be written off when the payer asks the nota to count as paid.
constexpr double kWriteOffLimit = 10000;

struct Booking {
  bool verify_now = false;  // booked at once: a verification or a payment that needs none
  bool proof_required = false;
};

// Every check comes before the first write, so a refusal changes nothing.
Answer record_payment(Book& book, nlohmann::json nota, const nlohmann::json& body, const Actor& who,
                      const std::string& now, Booking how);
// `offline`: the payment recorded offline, verified with the proof it came with.
Answer verify_payment(Book& book, nlohmann::json nota, const std::string& pid, const nlohmann::json& body,
                      const Actor& who, const std::string& now, bool offline);

// What a payment, credit, ledger or payment-record rule is given: the records, who asks, when,
// the query, the body (nothing when it is not an object) and the path's ids.
struct Call {
  Book& book;
  const Actor& who;
  std::string now;
  std::string_view query;
  std::optional<nlohmann::json> body;
  std::vector<std::string> ids;
};

Answer list_kredits(Call& c);
Answer create_kredit(Call& c);
Answer read_kredit(Call& c, nlohmann::json k);
Answer edit_kredit(Call& c, nlohmann::json k);
Answer delete_kredit(Call& c, nlohmann::json k);

Answer list_ledger(Call& c);
Answer create_ledger_entry(Call& c);
std::optional<nlohmann::json> load_ledger_entry(Book& book, const std::string& id);
Answer read_ledger_entry(Call& c, nlohmann::json e);
Answer delete_ledger_entry(Call& c, nlohmann::json e);
Answer add_installment(Call& c, nlohmann::json e);
Answer remove_installment(Call& c, nlohmann::json e);  // the installment: the path's second id

Answer read_payment(Call& c, nlohmann::json pay);
Answer note_payment(Call& c, nlohmann::json pay);

}  // namespace standin

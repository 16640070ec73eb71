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

namespace standin {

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

Answer list_kredits(Book& book, std::string_view query);
Answer create_kredit(Book& book, const nlohmann::json& body, const Actor& who, const std::string& now);
Answer read_kredit(Book& book, nlohmann::json k);
Answer edit_kredit(Book& book, nlohmann::json k, const nlohmann::json& body, const Actor& who, const std::string& now);
Answer delete_kredit(Book& book, nlohmann::json k, const Actor& who, const std::string& now);

Answer list_ledger(Book& book, std::string_view query);
Answer create_ledger_entry(Book& book, const nlohmann::json& body, const Actor& who, const std::string& now);
std::optional<nlohmann::json> load_ledger_entry(Book& book, const std::string& id);
Answer delete_ledger_entry(Book& book, nlohmann::json e, const Actor& who, const std::string& now);
Answer add_installment(Book& book, nlohmann::json e, const nlohmann::json& body, const Actor& who,
                       const std::string& now);
Answer remove_installment(Book& book, nlohmann::json e, const std::string& cicilan_id, const Actor& who,
                          const std::string& now);

Answer note_payment(Book& book, nlohmann::json pay, const nlohmann::json& body, const Actor& who,
                    const std::string& now);

}  // namespace standin

// What an owner does with a wrong-payment case: confirm it (the supplier's receivable is booked in
// the ledger of debts and receivables), resolve it (the case stays, marked resolved, and the
// receivable it booked is voided), or delete it. The actor is always the token's.
#pragma once

#include "book.hpp"
#include "route_kit.hpp"

#include <nlohmann/json.hpp>

#include <string>

namespace standin {

// An open case with a supplier and a nominal above 0; body {catatan}.
Answer confirm_salah_bayar(Book& book, nlohmann::json c, const std::string& body, const Actor& who,
                           const std::string& now);
// Any case not yet resolved; body {catatan}.
Answer resolve_salah_bayar(Book& book, nlohmann::json c, const std::string& body, const Actor& who,
                           const std::string& now);
// A case whose receivable has been paid on cannot go: its money would lose its record.
Answer delete_salah_bayar(Book& book, nlohmann::json c, const Actor& who, const std::string& now);

// The demo's cases: one "manual" of a supplier, one "missing" delivery of the demo BA.
void seed_demo_salah_bayar(Records& records);

}  // namespace standin

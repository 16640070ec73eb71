/*
 * Builds the table of endpoints for nota payments, credits, the ledger of debts and receivables,
 * and payment records. Small wrappers stack up: `locked` takes the nota lock and packs the request
 * into a Call, while `on` and `on_nota` load the record the path names before the rule runs.
 * Checks passed as the last field of a row work straight on the request, outside that lock. The
 * handlers point back to the PaymentRoutes object, which must outlive them.
 */
#include "payment_routes.hpp"

#include "body.hpp"
#include "payment_rules.hpp"

#include <functional>

namespace standin {

using nlohmann::json;

namespace {

constexpr const char* kLedgerRead = "buku-kas:utang-piutang-read";
constexpr const char* kLedgerWrite = "buku-kas:utang-piutang-write";

using Loader = std::optional<json> (*)(Book&, const std::string&);
using RecordRule = std::function<Answer(Call&, json)>;
using PayRule = std::function<Answer(Call&, json nota, const json& body)>;

// These two have the Loader shape, so `on` can take them just as it takes load_ledger_entry.
std::optional<json> kredit(Book& b, const std::string& id) { return b.load("kredits", id); }
std::optional<json> payment(Book& b, const std::string& id) { return b.load("pembayarans", id); }

// The ledger is read with one right and written with another; a write asks both.
std::optional<Answer> ledger_read(const Request& q) { return need(q.who, kLedgerRead); }
// For the "*" rows, whose own right is left empty: it asks the read right, and for any method but
// GET the write right too. The first refusal wins.
std::optional<Answer> ledger_rights(const Request& q) {
  if (auto r = need(q.who, kLedgerRead)) return r;
  if (q.method != "GET") return need(q.who, kLedgerWrite);
  return std::nullopt;
}

// Written as record rules so that on_entry can run them: an unknown ledger id is then reported as
// missing before the method or the path is refused.
Answer not_allowed(Call&, json) { return method_not_allowed(); }
Answer nowhere(Call&, json) { return no_endpoint(); }

}  // namespace

std::vector<Route> PaymentRoutes::routes() {
  // Every row works under the nota lock: a payment changes its nota, a credit and a ledger entry
  // change with a nota's deductions.
  auto locked = [this](std::function<Answer(Call&)> rule) -> Handler {
    return [this, rule = std::move(rule)](const Request& q) {
      // Taken before the Book is made and held until the rule has answered, so a rule's reads and
      // its commit see no other change made under this lock.
      std::lock_guard l(m_);
      Book book{rest_, q.who};
      // One time stamp serves the whole request. A body that is no object is left empty here, and
      // each rule that needs one must test for it.
      Call c{book, q.who, now_stamp(), q.query, object_body(q.body), q.params};
      return rule(c);
    };
  };
  // A rule on the record the path names; `gone` answers an unknown one.
  auto on = [&](Loader load, const char* gone, RecordRule rule) {
    return locked([load, gone, rule = std::move(rule)](Call& c) {
      // The first path parameter is the record's id, so `on` fits only paths with an {id}; at()
      // throws when there is none.
      auto rec = load(c.book, c.ids.at(0));
      if (!rec) return missing(gone);
      return rule(c, std::move(*rec));
    });
  };
  auto on_kredit = [&](RecordRule r) { return on(kredit, "Kredit tidak ditemukan", std::move(r)); };
  auto on_entry = [&](RecordRule r) { return on(load_ledger_entry, "Utang piutang tidak ditemukan", std::move(r)); };
  auto on_payment = [&](RecordRule r) { return on(payment, "Pembayaran tidak ditemukan", std::move(r)); };
  // A payment on the nota the path names: the body is read before the nota.
  auto on_nota = [&](PayRule rule) {
    return locked([rule = std::move(rule)](Call& c) {
      if (!c.body) return bad("Data harus berupa objek");
      // Fetched under the lock, so the payments already on the nota are the current ones when a
      // rule adds or verifies one.
      auto nota = c.book.load("notas", c.ids.at(0));
      if (!nota) return missing("Nota tidak ditemukan");
      // A list that is absent, null or of another type becomes an empty one in the loaded copy, so
      // the payment rules can loop over and append to these three without checking.
      for (const char* list : {"items", "potongan", "pembayaran"})
        if (!(*nota)[list].is_array()) (*nota)[list] = json::array();
      return rule(c, std::move(*nota), *c.body);
    });
  };

  // The record the path names is known before the right is asked.
  auto kredit_found = [this](const Request& q) -> std::optional<Answer> {
    // Looks without the lock, which is why on_kredit loads the record again once it holds it.
    if (rest_.has_live("kredits", q.param(0))) return std::nullopt;
    return missing("Kredit tidak ditemukan");
  };
  // Reading any payment record needs "nota:read" first.
  auto payment_found = [this](const Request& q) -> std::optional<Answer> {
    // The right comes first, so a caller without it gets the same refusal whether or not the id
    // exists.
    if (auto r = need(q.who, "nota:read")) return r;
    if (rest_.has_live("pembayarans", q.param(0))) return std::nullopt;
    return missing("Pembayaran tidak ditemukan");
  };

  const std::string ledger = "/buku-kas/utang-piutang";
  return {
      // ---- payments on a nota ----
      {"POST", "/notas/{id}/pembayaran", "nota:pay", on_nota([](Call& c, json n, const json& b) {
         return record_payment(c.book, std::move(n), b, c.who, c.now, {});
       })},
      {"POST", "/notas/{id}/pembayaran-verify", "nota:pay", on_nota([](Call& c, json n, const json& b) {
         // Unlike the plain payment above, this one is verified as it is recorded and must come
         // with proof.
         return record_payment(c.book, std::move(n), b, c.who, c.now, {.verify_now = true, .proof_required = true});
       })},
      {"POST", "/notas/{id}/pembayaran/{pid}/verify", "nota:pay", on_nota([](Call& c, json n, const json& b) {
         // The payment is the second id in the path, after the nota's.
         return verify_payment(c.book, std::move(n), c.ids.at(1), b, c.who, c.now, false);
       })},
      {"POST", "/notas/{id}/verify-offline-payment", "nota:pay", on_nota([](Call& c, json n, const json& b) {
         // Here the payment's id comes from the body, not the path, and the last argument sets the
         // offline case apart from the ordinary one.
         return verify_payment(c.book, std::move(n), text(b, "pembayaranId"), b, c.who, c.now, true);
       })},
      {"*", "/notas/{id}/pembayaran", "", refused(method_not_allowed())},
      {"*", "/notas/{id}/pembayaran-verify", "", refused(method_not_allowed())},
      {"*", "/notas/{id}/pembayaran/{pid}/verify", "", refused(method_not_allowed())},
      {"*", "/notas/{id}/verify-offline-payment", "", refused(method_not_allowed())},

      // ---- credit ----
      {"GET", "/kredits", "", locked(list_kredits)},
      {"POST", "/kredits", "nota:pay", locked(create_kredit)},
      {"*", "/kredits", "", refused(method_not_allowed())},
      {"GET", "/kredits/{id}", "", on_kredit(read_kredit), kredit_found},
      {"PUT", "/kredits/{id}", "nota:pay", on_kredit(edit_kredit), kredit_found},
      {"DELETE", "/kredits/{id}", "nota:pay", on_kredit(delete_kredit), kredit_found},
      {"*", "/kredits/{id}", "nota:pay", refused(method_not_allowed()), kredit_found},
      {"*", "/kredits/{id}/**", "", refused(no_endpoint())},

      // ---- debts and receivables ----
      {"GET", ledger, kLedgerRead, locked(list_ledger)},
      {"POST", ledger, kLedgerWrite, locked(create_ledger_entry), ledger_read},
      {"*", ledger, "", refused(method_not_allowed()), ledger_rights},
      {"GET", ledger + "/{id}", kLedgerRead, on_entry(read_ledger_entry)},
      {"DELETE", ledger + "/{id}", kLedgerWrite, on_entry(delete_ledger_entry), ledger_read},
      {"POST", ledger + "/{id}/pembayaran", kLedgerWrite, on_entry(add_installment), ledger_read},
      {"DELETE", ledger + "/{id}/pembayaran/{cicilan}", kLedgerWrite, on_entry(remove_installment), ledger_read},
      {"*", ledger + "/{id}", "", on_entry(not_allowed), ledger_rights},
      {"*", ledger + "/{id}/pembayaran", "", on_entry(not_allowed), ledger_rights},
      {"*", ledger + "/{id}/pembayaran/{cicilan}", "", on_entry(not_allowed), ledger_rights},
      {"*", ledger + "/{id}/**", "", on_entry(nowhere), ledger_rights},

      // ---- payment records: recorded through their nota, the record itself only takes a note ----
      {"GET", "/pembayarans", "nota:read", locked([](Call& c) { return c.book.list("pembayarans", c.query); })},
      {"POST", "/pembayarans", "nota:read", refused(bad("Pembayaran dicatat melalui notanya"))},
      {"*", "/pembayarans", "nota:read", refused(method_not_allowed())},
      {"GET", "/pembayarans/{id}", "nota:read", on_payment(read_payment)},
      {"PUT", "/pembayarans/{id}", "nota:pay", on_payment(note_payment), payment_found},
      {"*", "/pembayarans/{id}", "", refused(method_not_allowed()), payment_found},
      {"*", "/pembayarans/{id}/**", "nota:read", refused(no_endpoint())},
  };
}

}  // namespace standin

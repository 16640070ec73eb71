#include "payment_routes.hpp"

#include "body.hpp"
#include "payment_rules.hpp"

#include <functional>

namespace standin {

using nlohmann::json;

namespace {

constexpr const char* kLedgerRead = "buku-kas:utang-piutang-read";
constexpr const char* kLedgerWrite = "buku-kas:utang-piutang-write";

}  // namespace

std::vector<Route> PaymentRoutes::routes() {
  // Every row works under the nota lock: a payment changes its nota, a credit and a ledger entry
  // change with a nota's deductions.
  using Rule = std::function<Answer(Book&, const Request&, const std::string& now)>;
  auto locked = [this](Rule rule) -> Handler {
    return [this, rule = std::move(rule)](const Request& q) {
      std::lock_guard l(m_);
      Book book{rest_, q.who};
      return rule(book, q, now_stamp());
    };
  };
  auto refused = [](Answer a) -> Handler { return [a = std::move(a)](const Request&) { return a; }; };

  // A payment on the nota the path names.
  using PayRule = std::function<Answer(Book&, json nota, const json& body, const Request&, const std::string& now)>;
  auto on_nota = [&](PayRule rule) {
    return locked([rule = std::move(rule)](Book& book, const Request& q, const std::string& now) {
      auto body = object_body(q.body);
      if (!body) return bad("Data harus berupa objek");
      auto nota = book.load("notas", q.param(0));
      if (!nota) return missing("Nota tidak ditemukan");
      for (const char* list : {"items", "potongan", "pembayaran"})
        if (!(*nota)[list].is_array()) (*nota)[list] = json::array();
      return rule(book, std::move(*nota), *body, q, now);
    });
  };

  // The credit the path names, once it is known to exist.
  auto kredit_found = [this](const Request& q) -> std::optional<Answer> {
    if (rest_.has_live("kredits", q.param(0))) return std::nullopt;
    return missing("Kredit tidak ditemukan");
  };
  using RecordRule = std::function<Answer(Book&, json rec, const Request&, const std::string& now)>;
  auto on_kredit = [&](RecordRule rule) {
    return locked([rule = std::move(rule)](Book& book, const Request& q, const std::string& now) {
      auto k = book.load("kredits", q.param(0));
      if (!k) return missing("Kredit tidak ditemukan");
      return rule(book, std::move(*k), q, now);
    });
  };

  // The ledger is read with one right and written with another; a write asks both.
  auto ledger_read = [](const Request& q) { return need(q.who, kLedgerRead); };
  auto ledger_rights = [](const Request& q) -> std::optional<Answer> {
    if (auto r = need(q.who, kLedgerRead)) return r;
    if (q.method != "GET") return need(q.who, kLedgerWrite);
    return std::nullopt;
  };
  auto on_entry = [&](RecordRule rule) {
    return locked([rule = std::move(rule)](Book& book, const Request& q, const std::string& now) {
      auto e = load_ledger_entry(book, q.param(0));
      if (!e) return missing("Utang piutang tidak ditemukan");
      return rule(book, std::move(*e), q, now);
    });
  };
  auto with_body = [](std::function<Answer(Book&, json, const json&, const Request&, const std::string&)> rule) {
    return [rule = std::move(rule)](Book& book, json rec, const Request& q, const std::string& now) {
      auto body = object_body(q.body);
      if (!body) return bad("Data harus berupa objek");
      return rule(book, std::move(rec), *body, q, now);
    };
  };

  // The payment record the path names; reading any payment needs "nota:read" first.
  auto payment_found = [this](const Request& q) -> std::optional<Answer> {
    if (auto r = need(q.who, "nota:read")) return r;
    if (rest_.has_live("pembayarans", q.param(0))) return std::nullopt;
    return missing("Pembayaran tidak ditemukan");
  };
  auto on_payment = [&](RecordRule rule) {
    return locked([rule = std::move(rule)](Book& book, const Request& q, const std::string& now) {
      auto pay = book.load("pembayarans", q.param(0));
      if (!pay) return missing("Pembayaran tidak ditemukan");
      return rule(book, std::move(*pay), q, now);
    });
  };

  const std::string ledger = "/buku-kas/utang-piutang";
  return {
      // ---- payments on a nota ----
      {"POST", "/notas/{id}/pembayaran", "nota:pay",
       on_nota([](Book& b, json n, const json& body, const Request& q, const std::string& now) {
         return record_payment(b, std::move(n), body, q.who, now, {});
       })},
      {"POST", "/notas/{id}/pembayaran-verify", "nota:pay",
       on_nota([](Book& b, json n, const json& body, const Request& q, const std::string& now) {
         return record_payment(b, std::move(n), body, q.who, now, {.verify_now = true, .proof_required = true});
       })},
      {"POST", "/notas/{id}/pembayaran/{pid}/verify", "nota:pay",
       on_nota([](Book& b, json n, const json& body, const Request& q, const std::string& now) {
         return verify_payment(b, std::move(n), q.param(1), body, q.who, now, false);
       })},
      {"POST", "/notas/{id}/verify-offline-payment", "nota:pay",
       on_nota([](Book& b, json n, const json& body, const Request& q, const std::string& now) {
         return verify_payment(b, std::move(n), text(body, "pembayaranId"), body, q.who, now, true);
       })},
      {"*", "/notas/{id}/pembayaran", "", refused(method_not_allowed())},
      {"*", "/notas/{id}/pembayaran-verify", "", refused(method_not_allowed())},
      {"*", "/notas/{id}/pembayaran/{pid}/verify", "", refused(method_not_allowed())},
      {"*", "/notas/{id}/verify-offline-payment", "", refused(method_not_allowed())},

      // ---- credit ----
      {"GET", "/kredits", "",
       locked([](Book& b, const Request& q, const std::string&) { return list_kredits(b, q.query); })},
      {"POST", "/kredits", "nota:pay", locked([](Book& b, const Request& q, const std::string& now) {
         auto body = object_body(q.body);
         if (!body) return bad("Data harus berupa objek");
         return create_kredit(b, *body, q.who, now);
       })},
      {"*", "/kredits", "", refused(method_not_allowed())},
      {"GET", "/kredits/{id}", "",
       on_kredit([](Book& b, json k, const Request&, const std::string&) { return read_kredit(b, std::move(k)); }),
       kredit_found},
      {"PUT", "/kredits/{id}", "nota:pay",
       on_kredit(with_body([](Book& b, json k, const json& body, const Request& q, const std::string& now) {
         return edit_kredit(b, std::move(k), body, q.who, now);
       })),
       kredit_found},
      {"DELETE", "/kredits/{id}", "nota:pay", on_kredit([](Book& b, json k, const Request& q, const std::string& now) {
         return delete_kredit(b, std::move(k), q.who, now);
       }),
       kredit_found},
      {"*", "/kredits/{id}", "nota:pay", refused(method_not_allowed()), kredit_found},
      {"*", "/kredits/{id}/**", "", refused(no_endpoint())},

      // ---- debts and receivables ----
      {"GET", ledger, kLedgerRead,
       locked([](Book& b, const Request& q, const std::string&) { return list_ledger(b, q.query); })},
      {"POST", ledger, kLedgerWrite, locked([](Book& b, const Request& q, const std::string& now) {
         auto body = object_body(q.body);
         if (!body) return bad("Data harus berupa objek");
         return create_ledger_entry(b, *body, q.who, now);
       }),
       ledger_read},
      {"*", ledger, "", refused(method_not_allowed()), ledger_rights},
      {"GET", ledger + "/{id}", kLedgerRead, on_entry([](Book&, json e, const Request&, const std::string&) {
         return Answer{200, ok_envelope(e)};
       })},
      {"DELETE", ledger + "/{id}", kLedgerWrite,
       on_entry([](Book& b, json e, const Request& q, const std::string& now) {
         return delete_ledger_entry(b, std::move(e), q.who, now);
       }),
       ledger_read},
      {"POST", ledger + "/{id}/pembayaran", kLedgerWrite,
       on_entry(with_body([](Book& b, json e, const json& body, const Request& q, const std::string& now) {
         return add_installment(b, std::move(e), body, q.who, now);
       })),
       ledger_read},
      {"DELETE", ledger + "/{id}/pembayaran/{cicilan}", kLedgerWrite,
       on_entry([](Book& b, json e, const Request& q, const std::string& now) {
         return remove_installment(b, std::move(e), q.param(1), q.who, now);
       }),
       ledger_read},
      {"*", ledger + "/{id}", "",
       on_entry([](Book&, json, const Request&, const std::string&) { return method_not_allowed(); }), ledger_rights},
      {"*", ledger + "/{id}/pembayaran", "",
       on_entry([](Book&, json, const Request&, const std::string&) { return method_not_allowed(); }), ledger_rights},
      {"*", ledger + "/{id}/pembayaran/{cicilan}", "",
       on_entry([](Book&, json, const Request&, const std::string&) { return method_not_allowed(); }), ledger_rights},
      {"*", ledger + "/{id}/**", "",
       on_entry([](Book&, json, const Request&, const std::string&) { return no_endpoint(); }), ledger_rights},

      // ---- payment records ----
      {"GET", "/pembayarans", "nota:read",
       locked([](Book& b, const Request& q, const std::string&) { return b.list("pembayarans", q.query); })},
      {"POST", "/pembayarans", "nota:read", refused(bad("Pembayaran dicatat melalui notanya"))},
      {"*", "/pembayarans", "nota:read", refused(method_not_allowed())},
      {"GET", "/pembayarans/{id}", "nota:read", on_payment([](Book&, json p, const Request&, const std::string&) {
         return Answer{200, ok_envelope(p)};
       })},
      {"PUT", "/pembayarans/{id}", "nota:pay",
       on_payment(with_body([](Book& b, json p, const json& body, const Request& q, const std::string& now) {
         return note_payment(b, std::move(p), body, q.who, now);
       })),
       payment_found},
      {"*", "/pembayarans/{id}", "", refused(method_not_allowed()), payment_found},
      {"*", "/pembayarans/{id}/**", "nota:read", refused(no_endpoint())},
  };
}

}  // namespace standin

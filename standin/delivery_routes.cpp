/*
 * Builds the table that leads delivery, berita acara, invoice and wrong-payment requests to their
 * rules. Plain record reads and the creation of a delivery go through `serve` to the generic
 * record handler; the remaining rules run through `locked`, which holds the shared nota lock and
 * opens a Book for the caller. Rows whose rule works on a named record use `on`, which loads that
 * record under the lock and hands the rule its own copy. Their `found` precheck looks for the same
 * record earlier, without the lock, so the two must name the same resource and the same "not
 * found" answer.
 */
#include "delivery_routes.hpp"

#include "berita_acara_rules.hpp"
#include "body.hpp"
#include "reflas_rules.hpp"
#include "rekonsiliasi_rules.hpp"
#include "salah_bayar_rules.hpp"

#include <functional>

namespace standin {

using nlohmann::json;

// The handlers and prechecks keep `this` and work on the referenced records and mutex, so this
// object and both of those must live as long as the returned rows are in use.
std::vector<Route> DeliveryRoutes::routes() {
  // Every row works under the nota lock: a nota takes deliveries, a reconciliation links them.
  auto locked = [this](std::function<Answer(Book&, const Request&)> rule) -> Handler {
    // The rule is moved into the handler, because the handler runs long after this function has
    // returned.
    return [this, rule = std::move(rule)](const Request& q) {
      // Held until the rule has returned, so its reads and writes are one step towards the nota
      // routes that share this mutex. std::mutex cannot be locked twice by one thread, so a rule
      // called from here must not take it again.
      std::lock_guard l(m_);
      // A fresh Book for each request, opened after the lock is held and bound to the caller of
      // that request.
      Book book{rest_, q.who};
      return rule(book, q);
    };
  };
  // A rule on the stored record the path names.
  using RecordRule = std::function<Answer(Book&, json, const Request&)>;
  auto on = [&](const char* resource, Answer (*gone)(), RecordRule rule) {
    // The handler captures the resource pointer, the answer function and the rule by value. The
    // rows pass string literals for the resource, so the stored pointer stays valid.
    return locked([resource, gone, rule = std::move(rule)](Book& book, const Request& q) {
      auto rec = book.load(resource, q.param(0));
      // Needed although the precheck has already looked: that check ran without the lock, and
      // another request may have deleted the record in between. The client gets the same answer
      // either way.
      if (!rec) return gone();
      // The rule receives the loaded record itself and may change it freely; nothing else holds
      // this copy.
      return rule(book, std::move(*rec), q);
    });
  };
  auto found = [this](const char* resource, Answer (*gone)()) -> Precheck {
    return [this, resource, gone](const Request& q) -> std::optional<Answer> {
      // No answer means the request may go on. An empty id is treated as a missing record without
      // asking the store.
      if (!q.param(0).empty() && rest_.has_live(resource, q.param(0))) return std::nullopt;
      return gone();
    };
  };
  // `on` and `found` take a plain function pointer, and a lambda converts to one only while it
  // captures nothing.
  auto reflas_gone = [] { return missing("Reflas tidak ditemukan"); };
  // The generic record reads and the creation, as every resource has them.
  Handler serve = [this](const Request& q) { return rest_.handle(q.method, q.path, q.query, q.body, q.who); };

  // "*" rows come after the methods a path supports and refuse the others; they carry no right,
  // since nothing is done. The fixed path /berita-acara/check-duplicate stands before
  // /berita-acara/{id}, where "check-duplicate" would otherwise fit as an id, so keep that order.
  // The save rules serve both creation and editing: a null record creates, a pointer to the loaded
  // one edits. Rows on `serve` do not take the nota lock here.
  return {
      // ---- deliveries ----
      {"GET", "/reflas", "reflas:read", serve},
      {"POST", "/reflas", "reflas:create", serve},
      {"*", "/reflas", "", refused(method_not_allowed())},
      {"GET", "/reflas/{id}", "reflas:read", serve},
      {"PUT", "/reflas/{id}", "reflas:update",
       on("reflas", reflas_gone,
          [](Book& b, json r, const Request& q) { return edit_reflas(b, std::move(r), q.body, q.who, now_stamp()); }),
       found("reflas", reflas_gone)},
      {"DELETE", "/reflas/{id}", "reflas:delete",
       on("reflas", reflas_gone,
          [](Book& b, json r, const Request& q) { return delete_reflas(b, std::move(r), q.who, now_stamp()); }),
       found("reflas", reflas_gone)},
      {"*", "/reflas/{id}", "", refused(method_not_allowed()), found("reflas", reflas_gone)},
      {"POST", "/reflas/{id}/undo-no-reflas-correction", "ba:reconcile",
       on("reflas", reflas_gone,
          [](Book& b, json r, const Request& q) {
            // The request body is not handed on, so the stored delivery, the caller and the time
            // decide the result. It asks for the reconciliation right, not the right to edit
            // deliveries.
            return undo_number_correction(b, std::move(r), q.who, now_stamp());
          }),
       found("reflas", reflas_gone)},
      {"*", "/reflas/{id}/undo-no-reflas-correction", "", refused(method_not_allowed()), found("reflas", reflas_gone)},

      // ---- berita acara ----
      {"GET", "/berita-acaras", "ba:read",
       locked([](Book& b, const Request& q) { return list_berita_acaras(b, q.query); })},
      {"POST", "/berita-acaras", "ba:create",
       locked([](Book& b, const Request& q) { return save_berita_acara(b, nullptr, q.body, q.who, now_stamp()); })},
      {"*", "/berita-acaras", "", refused(method_not_allowed())},
      {"GET", "/berita-acaras/{id}", "ba:read",
       on("berita-acaras", ba_missing, [](Book& b, json ba, const Request&) { return read_berita_acara(b, ba); }),
       found("berita-acaras", ba_missing)},
      {"PUT", "/berita-acaras/{id}", "ba:create",
       on("berita-acaras", ba_missing,
          [](Book& b, json ba, const Request& q) { return save_berita_acara(b, &ba, q.body, q.who, now_stamp()); }),
       found("berita-acaras", ba_missing)},
      {"*", "/berita-acaras/{id}", "", refused(method_not_allowed()), found("berita-acaras", ba_missing)},
      {"GET", "/berita-acara/check-duplicate", "ba:read",
       locked([](Book& b, const Request& q) { return check_duplicate_ba(b, q.query); })},
      {"*", "/berita-acara/check-duplicate", "", refused(method_not_allowed())},
      {"GET", "/berita-acara/{id}", "ba:read",
       on("berita-acaras", ba_missing, [](Book& b, json ba, const Request&) { return read_berita_acara(b, ba); }),
       found("berita-acaras", ba_missing)},
      {"POST", "/berita-acara/{id}/rekonsiliasi", "ba:reconcile",
       on("berita-acaras", ba_missing,
          [](Book& b, json ba, const Request& q) {
            // now_stamp() is read when the rule runs, after any wait for the lock, so the stamp
            // tells when the work was done and not when the request arrived.
            return reconcile_berita_acara(b, std::move(ba), q.body, q.who, now_stamp());
          }),
       found("berita-acaras", ba_missing)},
      {"*", "/berita-acara/{id}/rekonsiliasi", "", refused(method_not_allowed()), found("berita-acaras", ba_missing)},
      {"DELETE", "/berita-acara/{id}", "ba:reconcile",
       on("berita-acaras", ba_missing,
          [](Book& b, json ba, const Request& q) { return delete_ba(b, std::move(ba), q.who, now_stamp()); }),
       found("berita-acaras", ba_missing)},
      {"*", "/berita-acara/{id}", "", refused(method_not_allowed()), found("berita-acaras", ba_missing)},
      {"POST", "/berita-acara/{id}/batal-rekonsiliasi", "ba:reconcile",
       on("berita-acaras", ba_missing,
          [](Book& b, json ba, const Request& q) {
            // Cancelling takes nothing from the body; the BA in the path is all a client chooses.
            return cancel_reconciliation(b, std::move(ba), q.who, now_stamp());
          }),
       found("berita-acaras", ba_missing)},
      {"*", "/berita-acara/{id}/batal-rekonsiliasi", "", refused(method_not_allowed()),
       found("berita-acaras", ba_missing)},
      {"PATCH", "/berita-acara/{id}/ppn-pph", "ba:reconcile",
       on("berita-acaras", ba_missing,
          [](Book& b, json ba, const Request& q) { return set_ppn_pph(b, std::move(ba), q.body, q.who, now_stamp()); }),
       found("berita-acaras", ba_missing)},
      {"*", "/berita-acara/{id}/ppn-pph", "", refused(method_not_allowed()), found("berita-acaras", ba_missing)},
      {"GET", "/berita-acara/{id}/check-duplicate", "ba:read",
       on("berita-acaras", ba_missing, [](Book& b, json ba, const Request&) { return check_ba_twins(b, ba); }),
       found("berita-acaras", ba_missing)},
      {"*", "/berita-acara/{id}/check-duplicate", "", refused(method_not_allowed()),
       found("berita-acaras", ba_missing)},
      {"DELETE", "/berita-acara/{id}/duplicate", "ba:reconcile",
       on("berita-acaras", ba_missing,
          [](Book& b, json ba, const Request& q) { return delete_duplicate_ba(b, std::move(ba), q.who, now_stamp()); }),
       found("berita-acaras", ba_missing)},
      {"*", "/berita-acara/{id}/duplicate", "", refused(method_not_allowed()), found("berita-acaras", ba_missing)},
      {"POST", "/berita-acara/{id}/merge-duplicates", "ba:reconcile",
       on("berita-acaras", ba_missing,
          [](Book& b, json ba, const Request& q) {
            // The BA in the path is the one the rule starts from, and the body goes along with it,
            // unlike in the row above that deletes a duplicate.
            return merge_duplicate_bas(b, std::move(ba), q.body, q.who, now_stamp());
          }),
       found("berita-acaras", ba_missing)},
      {"*", "/berita-acara/{id}/merge-duplicates", "", refused(method_not_allowed()),
       found("berita-acaras", ba_missing)},
      {"GET", "/berita-acara/{id}/invoice/raw", "ba:read",
       on("berita-acaras", ba_missing, [](Book& b, json ba, const Request&) { return invoice_raw(b, ba); }),
       found("berita-acaras", ba_missing)},
      {"*", "/berita-acara/{id}/invoice/raw", "", refused(method_not_allowed()), found("berita-acaras", ba_missing)},
      {"POST", "/berita-acara/{id}/invoice/commit", "ba:reconcile",
       on("berita-acaras", ba_missing,
          [](Book& b, json ba, const Request& q) {
            // The writing side of the invoice pair: invoice/raw needs the read right, while this
            // row needs the reconciliation right and gets the body.
            return commit_invoice(b, std::move(ba), q.body, q.who, now_stamp());
          }),
       found("berita-acaras", ba_missing)},
      {"*", "/berita-acara/{id}/invoice/commit", "", refused(method_not_allowed()), found("berita-acaras", ba_missing)},

      // ---- invoices ----
      {"GET", "/invoices", "ba:read", serve},
      {"POST", "/invoices", "ba:reconcile",
       locked([](Book& b, const Request& q) { return save_invoice(b, nullptr, q.body, q.who, now_stamp()); })},
      {"*", "/invoices", "", refused(method_not_allowed())},
      {"GET", "/invoices/{id}", "ba:read", serve, found("invoices", invoice_missing)},
      {"PUT", "/invoices/{id}", "ba:reconcile",
       on("invoices", invoice_missing,
          [](Book& b, json inv, const Request& q) { return save_invoice(b, &inv, q.body, q.who, now_stamp()); }),
       found("invoices", invoice_missing)},
      {"*", "/invoices/{id}", "", refused(method_not_allowed()), found("invoices", invoice_missing)},

      // ---- wrong payments ----
      {"GET", "/salah-bayar", "ba:read",
       locked([](Book& b, const Request& q) { return list_salah_bayar(b, q.query); })},
      {"*", "/salah-bayar", "", refused(method_not_allowed())},
  };
}

}  // namespace standin

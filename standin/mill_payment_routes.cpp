/*
 * Builds the route table for mill billing, transfers, company pools, wrong-payment cases and the
 * effective tax rate. A handler takes the shared delivery lock, opens a Book for the caller and
 * hands the request to a rule function, which does the actual work. Rows that change data also
 * pass the caller and the current time. The handlers keep a pointer to this object, so it must
 * outlive the table it returns.
 */
#include "mill_payment_routes.hpp"

#include "mill_pajak_rate_rules.hpp"
#include "mill_payment_rules.hpp"
#include "salah_bayar_actions.hpp"
#include "salah_bayar_rules.hpp"

#include <functional>

namespace standin {

using nlohmann::json;

namespace {

constexpr std::string_view kPoolRight = "report:tagihan-mill";

// The billing reads serve the hub and the manual payment screen: any of their rights.
std::optional<Answer> may_read_billing(const Actor& who) {
  // One of the three rights is enough. A refusal names just the first of them.
  for (std::string_view key : {"report:tagihan-mill", "report:checklist-pembayaran", "ba:read"})
    if (who.may(key)) return std::nullopt;
  return forbidden("report:tagihan-mill");
}

}  // namespace

std::vector<Route> MillPaymentRoutes::routes() {
  // Wraps a rule so that its whole run, from loading to the last write, happens under the delivery
  // lock. Rules such as the allocation read the pool, decide and then write; without the lock two
  // requests could spend the same money. The Book is made per request because it carries the
  // caller.
  auto locked = [this](std::function<Answer(Book&, const Request&)> rule) -> Handler {
    return [this, rule = std::move(rule)](const Request& q) {
      std::lock_guard l(m_);
      Book book{rest_, q.who};
      return rule(book, q);
    };
  };
  // Checks the rights inside the handler because a route row names one right, while these reports
  // accept one of three. That is why their rows leave the right empty.
  auto billing = [&](Answer (*rule)(Book&, std::string_view)) {
    return locked([rule](Book& b, const Request& q) {
      if (auto refused = may_read_billing(q.who)) return *refused;
      return rule(b, q.query);
    });
  };
  auto transfer_gone = [] { return missing("Transfer tidak ditemukan"); };
  // Looks for the record without taking the lock. The transfer may disappear before the handler
  // gets the lock, so the handlers load it again and give the same answer if it is gone.
  Precheck transfer_found = [this, transfer_gone](const Request& q) -> std::optional<Answer> {
    if (rest_.has_live("buku-kas/mill-payments", q.param(0))) return std::nullopt;
    return transfer_gone();
  };
  Precheck pt_found = [this](const Request& q) -> std::optional<Answer> {
    if (rest_.has_live("perusahaan", q.param(0))) return std::nullopt;
    return missing("PT tidak ditemukan");
  };
  Precheck case_found = [this](const Request& q) -> std::optional<Answer> {
    if (rest_.has_live(kSalahBayar, q.param(0))) return std::nullopt;
    return salah_bayar_missing();
  };
  using CaseRule = std::function<Answer(Book&, json, const Request&)>;
  // Loads the case under the lock and passes it on by value, so the three case rules start from an
  // existing record and may change their copy freely.
  auto on_case = [&](CaseRule rule) {
    return locked([rule = std::move(rule)](Book& b, const Request& q) {
      auto c = b.load(kSalahBayar, q.param(0));
      if (!c) return salah_bayar_missing();
      return rule(b, std::move(*c), q);
    });
  };
  // The transfer and pool rows share this one right, unlike the reports, which also accept two
  // others.
  const std::string right(kPoolRight);
  const std::string pool = "/buku-kas/mill-payments/pool/{ptId}";
  // Each path lists its methods first and then a "*" row that refuses the rest. Where a path names
  // a record, the "*" row carries the same existence check as its neighbours.
  return {
      // ---- the billing reports ----
      {"GET", "/berita-acara/tagihan-mill", "", billing(tagihan_mill)},
      {"*", "/berita-acara/tagihan-mill", "", refused(method_not_allowed())},
      {"GET", "/berita-acara/tagihan-mill-rincian", "", billing(tagihan_mill_rincian)},
      {"*", "/berita-acara/tagihan-mill-rincian", "", refused(method_not_allowed())},
      {"GET", "/berita-acara/laporan-checklist-pembayaran", "", billing(laporan_checklist_pembayaran)},
      {"*", "/berita-acara/laporan-checklist-pembayaran", "", refused(method_not_allowed())},
      // The reconciled BA a transfer can be allocated to, with what each bills.
      {"GET", "/berita-acara", "ba:read",
       locked([](Book& b, const Request& q) { return list_ba_with_bills(b, q.query); })},
      {"*", "/berita-acara", "", refused(method_not_allowed())},

      // ---- the transfers ----
      {"GET", "/buku-kas/mill-payments", right,
       locked([](Book& b, const Request& q) { return list_mill_payments(b, q.query); })},
      {"POST", "/buku-kas/mill-payments", right,
       locked([](Book& b, const Request& q) { return create_mill_payment(b, q.body, q.who, now_stamp()); })},
      {"*", "/buku-kas/mill-payments", "", refused(method_not_allowed())},
      {"GET", "/buku-kas/mill-payments/{id}", right, locked([](Book& b, const Request& q) {
         // Repeats the check of transfer_found, this time under the lock.
         auto rec = b.load("buku-kas/mill-payments", q.param(0));
         return rec ? Answer{200, ok_envelope(std::move(*rec))} : missing("Transfer tidak ditemukan");
       }),
       transfer_found},
      {"DELETE", "/buku-kas/mill-payments/{id}", right, locked([transfer_gone](Book& b, const Request& q) {
         auto rec = b.load("buku-kas/mill-payments", q.param(0));
         if (!rec) return transfer_gone();
         return delete_mill_payment(b, std::move(*rec), q.who, now_stamp());
       }),
       transfer_found},
      {"*", "/buku-kas/mill-payments/{id}", "", refused(method_not_allowed()), transfer_found},

      // ---- the pool of a company ----
      {"GET", pool, right, locked([](Book& b, const Request& q) { return mill_payment_pool(b, q.param(0), q.query); }),
       pt_found},
      {"*", pool, "", refused(method_not_allowed()), pt_found},
      {"POST", pool + "/preview-snap", right,
       locked([](Book& b, const Request& q) { return preview_pool_snap(b, q.param(0), q.body); }), pt_found},
      {"*", pool + "/preview-snap", "", refused(method_not_allowed()), pt_found},
      {"POST", pool + "/allocate", right,
       locked([](Book& b, const Request& q) { return allocate_pool(b, q.param(0), q.body, q.who, now_stamp()); }),
       pt_found},
      {"*", pool + "/allocate", "", refused(method_not_allowed()), pt_found},
      {"POST", pool + "/ba/{baId}/release", right, locked([](Book& b, const Request& q) {
         // Parameter 0 is the company and 1 the BA, in the order in which the path names them.
         return release_ba_from_pool(b, q.param(0), q.param(1), q.who, now_stamp());
       }),
       pt_found},
      {"*", pool + "/ba/{baId}/release", "", refused(method_not_allowed()), pt_found},
      {"GET", pool + "/preview-auto-allocate", right, locked([](Book& b, const Request& q) {
         // The preview and the POST below run the same function, and this flag alone decides
         // whether the plan is written. Both read their choices from the query string, so the same
         // query shows and then does the same thing as long as the data has not changed.
         return auto_allocate_pool(b, q.param(0), q.query, false, q.who, now_stamp());
       }),
       pt_found},
      {"*", pool + "/preview-auto-allocate", "", refused(method_not_allowed()), pt_found},
      {"POST", pool + "/auto-allocate", right, locked([](Book& b, const Request& q) {
         return auto_allocate_pool(b, q.param(0), q.query, true, q.who, now_stamp());
       }),
       pt_found},
      {"*", pool + "/auto-allocate", "", refused(method_not_allowed()), pt_found},

      // ---- what an owner does with a wrong-payment case ----
      {"POST", "/salah-bayar/{id}/confirm", "ba:salah-bayar", on_case([](Book& b, json c, const Request& q) {
         // The case is moved in, as the rule works on its own copy and saves what it changes.
         return confirm_salah_bayar(b, std::move(c), q.body, q.who, now_stamp());
       }),
       case_found},
      {"*", "/salah-bayar/{id}/confirm", "", refused(method_not_allowed()), case_found},
      {"POST", "/salah-bayar/{id}/resolve", "ba:salah-bayar", on_case([](Book& b, json c, const Request& q) {
         return resolve_salah_bayar(b, std::move(c), q.body, q.who, now_stamp());
       }),
       case_found},
      {"*", "/salah-bayar/{id}/resolve", "", refused(method_not_allowed()), case_found},
      {"DELETE", "/salah-bayar/{id}", "ba:salah-bayar", on_case([](Book& b, json c, const Request& q) {
         return delete_salah_bayar(b, std::move(c), q.who, now_stamp());
       }),
       case_found},
      {"*", "/salah-bayar/{id}", "", refused(method_not_allowed()), case_found},

      // ---- the mills' tax rates ----
      {"GET", "/mill-pajak-rates/effective", "",
       locked([](Book& b, const Request& q) { return effective_rate(b, q.query); })},
      {"*", "/mill-pajak-rates/effective", "", refused(method_not_allowed())},
  };
}

}  // namespace standin

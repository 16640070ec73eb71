/*
 * Builds the table that ties the cash-book addresses to their rules. A row holds a method, a path,
 * the right it asks for (empty when the row itself asks none), a handler and, for two of the
 * category rows, a check on the record. The book rules run through one wrapper that takes the
 * shared lock, sets up the caller's view of the books and calls the rule, while the plain category
 * reads and writes go straight to the record store.
 */
#include "kas_routes.hpp"

#include "body.hpp"
#include "buku_kas_rules.hpp"
#include "kas_rules.hpp"
#include "pembukuan_rules.hpp"

#include <functional>

namespace standin {

namespace {

// The month's reports and the asset reads share the first right and the asset writes the second,
// so a caller can be given the figures without the power to change them.
constexpr const char* kModalRead = "buku-kas:modal-read";
constexpr const char* kModalWrite = "buku-kas:modal-write";
constexpr const char* kKategoriRight = "kas:kategori-alokasi-modal";

}  // namespace

// The handlers capture `this`, and through it the record store and the mutex, so this object and
// both referenced objects must outlive the returned table.
std::vector<Route> KasRoutes::routes() {
  // Turns a plain rule function into a handler. A rule takes no lock itself: it relies on this
  // wrapper for the whole of its read, check and commit.
  auto locked = [this](Answer (*rule)(KasCall&)) -> Handler {
    return [this, rule](const Request& q) {
      // Held until the rule has returned, because rules check a balance first and commit the
      // lowered remainders later; two of them interleaved could spend the same money. std::mutex
      // is not recursive, so a rule must not call back into a handler made by `locked`.
      std::lock_guard l(m_);
      Book book{rest_, q.who};
      // The time is taken once per request and after the lock is held, so the rows of one booking
      // carry the same stamp and time spent waiting for the lock is not counted.
      KasCall c{book, q.who, now_stamp(), q.query, object_body(q.body), q.params};
      return rule(c);
    };
  };
  // One shared answer for the "*" rows, which name a path again for the methods it does not serve.
  const Handler not_allowed = refused(method_not_allowed());
  // The allocation categories are records like any other, but for their delete.
  const std::string kategori = "/kas/kategori-alokasi-modal", one = kategori + "/{id}";
  // Hands the request on unchanged to the generic records and does not take the lock. The category
  // delete cannot use it, as it must read the settings and the balance under the lock before the
  // record goes.
  const Handler served = [this](const Request& q) { return rest_.handle(q.method, q.path, q.query, q.body, q.who); };
  // Gives PUT and DELETE on an unknown or deleted category a plain "not found". It runs without
  // the books' lock, so delete_category looks the record up again once it holds it.
  const Precheck exists = [this](const Request& q) -> std::optional<Answer> {
    if (rest_.has_live("kas/kategori-alokasi-modal", q.param(0))) return std::nullopt;
    return missing("Data tidak ditemukan");
  };
  // Rows with an empty right are not always open to everyone: draw_modal and edit_history pick the
  // right from the body and the record, which a row cannot know, and refuse the call themselves.
  return {
      {"GET", kategori, "", served},
      {"POST", kategori, kKategoriRight, served},
      {"*", kategori, "", served},
      {"GET", one, "", served},
      {"PUT", one, kKategoriRight, served, exists},
      {"DELETE", one, kKategoriRight, locked(delete_category), exists},
      {"*", one, "", served},

      // ---- balances and the pool ----
      {"GET", "/kas", "", locked(list_kas)},
      {"*", "/kas", "", not_allowed},
      {"GET", "/kas/{id}", "", locked(read_kas)},
      {"*", "/kas/{id}", "", not_allowed},
      // A draw needs "kas:ambil-modal", a returned remainder "kas:allocate": the rule asks.
      {"GET", "/kas/modal", "", locked(list_modal)},
      {"POST", "/kas/modal", "", locked(draw_modal)},
      {"*", "/kas/modal", "", not_allowed},
      {"GET", "/kas/modal/total-sisa", "", locked(total_sisa)},
      {"*", "/kas/modal/total-sisa", "", not_allowed},

      // ---- movements ----
      {"POST", "/kas/alokasi", "kas:allocate", locked(allocate)},
      {"*", "/kas/alokasi", "", not_allowed},
      {"POST", "/kas/transfer", "kas:transfer-antar-kas-internal", locked(transfer)},
      {"*", "/kas/transfer", "", not_allowed},
      {"POST", "/kas/transfer-internal", "kas:transfer-keluar-non-tbs", locked(transfer_out)},
      {"*", "/kas/transfer-internal", "", not_allowed},
      {"POST", "/kas/pengeluaran", "kas:operasional", locked(expense)},
      {"*", "/kas/pengeluaran", "", not_allowed},
      {"POST", "/kas/realisasi", "kas:edit-realisasi", locked(add_realisation)},
      {"*", "/kas/realisasi", "", not_allowed},
      {"PUT", "/kas/realisasi/{id}", "kas:edit-realisasi", locked(edit_realisation)},
      {"*", "/kas/realisasi/{id}", "", not_allowed},

      // ---- closing the books and the day's report ----
      {"POST", "/kas/tutup-buku", "kas:laporan-harian-pembukuan", locked(close_day)},
      {"*", "/kas/tutup-buku", "", not_allowed},
      {"GET", "/kas/tutup-buku/status", "", locked(day_status)},
      {"*", "/kas/tutup-buku/status", "", not_allowed},
      {"GET", "/kas/tutup-buku/check-blocking", "", locked(day_blocking)},
      {"*", "/kas/tutup-buku/check-blocking", "", not_allowed},
      {"GET", "/kas/laporan-harian-pembukuan", "", locked(daily_report)},
      {"GET", "/kas/rekap-harian", "", locked(daily_summary)},
      {"*", "/kas/rekap-harian", "", not_allowed},

      // ---- the history: read, and a remainder lowered ----
      {"GET", "/kas/transaksi-history", "", locked(list_history)},
      {"*", "/kas/transaksi-history", "", not_allowed},
      // The right depends on the change: the rule asks.
      {"GET", "/kas/transaksi-history/{id}", "", locked(read_history)},
      {"PUT", "/kas/transaksi-history/{id}", "", locked(edit_history)},
      {"*", "/kas/transaksi-history/{id}", "", not_allowed},

      // ---- the bookkeeping: transaction categories and the cash book ----
      {"GET", "/kategori-transaksi", "", locked(list_kategori_transaksi)},
      {"*", "/kategori-transaksi", "", not_allowed},
      {"GET", "/kategori-transaksi/{id}", "", locked(read_kategori_transaksi)},
      {"*", "/kategori-transaksi/{id}", "", not_allowed},
      {"POST", "/pembukuan/kategori", "pembukuan:kategori-transaksi", locked(create_kategori_transaksi)},
      {"*", "/pembukuan/kategori", "", not_allowed},
      {"PUT", "/pembukuan/kategori/{id}", "pembukuan:kategori-transaksi", locked(update_kategori_transaksi)},
      {"DELETE", "/pembukuan/kategori/{id}", "pembukuan:kategori-transaksi", locked(delete_kategori_transaksi)},
      {"*", "/pembukuan/kategori/{id}", "", not_allowed},
      {"GET", "/buku-kas", "", locked(list_buku_kas)},
      {"*", "/buku-kas", "", not_allowed},
      {"*", "/kas/laporan-harian-pembukuan", "", not_allowed},

      // ---- the month's reports and the non-cash assets they count ----
      {"GET", "/buku-kas/ringkasan", kModalRead, locked(report_ringkasan)},
      {"GET", "/buku-kas/laba-rugi", kModalRead, locked(report_laba_rugi)},
      {"GET", "/buku-kas/laba-rugi/rincian", kModalRead, locked(report_laba_rugi_rincian)},
      {"GET", "/buku-kas/arus-kas", kModalRead, locked(report_arus_kas)},
      {"GET", "/buku-kas/arus-kas/rincian", kModalRead, locked(report_arus_kas_rincian)},
      {"GET", "/buku-kas/neraca", kModalRead, locked(report_neraca)},
      {"GET", "/buku-kas/aging", kModalRead, locked(report_aging)},
      {"GET", "/buku-kas/anggap-lunas", kModalRead, locked(report_anggap_lunas)},
      {"GET", "/buku-kas/periode-available", kModalRead, locked(report_periode_available)},
      {"*", "/buku-kas/ringkasan", "", not_allowed},
      {"*", "/buku-kas/laba-rugi", "", not_allowed},
      {"*", "/buku-kas/laba-rugi/rincian", "", not_allowed},
      {"*", "/buku-kas/arus-kas", "", not_allowed},
      {"*", "/buku-kas/arus-kas/rincian", "", not_allowed},
      {"*", "/buku-kas/neraca", "", not_allowed},
      {"*", "/buku-kas/aging", "", not_allowed},
      {"*", "/buku-kas/anggap-lunas", "", not_allowed},
      {"*", "/buku-kas/periode-available", "", not_allowed},
      {"GET", "/buku-kas/aset-non-kas", kModalRead, locked(list_aset)},
      {"POST", "/buku-kas/aset-non-kas", kModalWrite, locked(create_aset)},
      {"*", "/buku-kas/aset-non-kas", "", not_allowed},
      {"GET", "/buku-kas/aset-non-kas/{id}", kModalRead, locked(read_aset)},
      {"PATCH", "/buku-kas/aset-non-kas/{id}", kModalWrite, locked(update_aset)},
      {"DELETE", "/buku-kas/aset-non-kas/{id}", kModalWrite, locked(delete_aset)},
      {"*", "/buku-kas/aset-non-kas/{id}", "", not_allowed},
  };
}

}  // namespace standin

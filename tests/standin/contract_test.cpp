// The stand-in's route table against the requests the client sends: every method and path the
// program's application and infrastructure layers send has a row of its own (not only a
// catch-all that refuses it), and the row a request gets does not depend on the order the rows
// were added.
#include "route_kit.hpp"
#include "server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using standin::Route;
using standin::RouteInfo;
using standin::Router;

// Holds only pointers to string literals, which is what lets the whole table be constexpr. The
// first two members are looked up in the router; the third is used in the failure message alone,
// so a wrong note there misleads a reader but fails no test.
struct ClientRequest {
  const char* method;
  // Must be a concrete path, not a pattern, because it is matched as a request would be:
  // "/notas/n-1" can meet a row such as "/notas/{id}". Query strings are left out, as the lookup
  // takes only a method and a path.
  const char* path;   // an example of the path, ids filled in
  const char* where;  // where the client sends it
};

// Found with a grep over src/application and src/infrastructure for the paths handed to the REST
// client (api.get/post/put/del, send, hybrid_save, api_first_get, the sync push and pull).
constexpr ClientRequest kClientRequests[] = {
    {"GET", "/health", "network_service"},
    {"POST", "/auth/login", "session/login, token_manager"},
    {"POST", "/auth/refresh", "session, token_manager"},
    {"POST", "/auth/logout", "session"},
    {"GET", "/auth/me", "session, permission_helpers"},
    {"POST", "/errors", "error_log"},
    {"POST", "/sync/push", "sync/push"},
    {"POST", "/sync/pull", "sync/pull"},
    {"GET", "/sync/schema", "sync/schema_patch"},
    {"POST", "/reflas/bulk", "reflas/save, sync/bulk"},
    {"POST", "/upload/image", "nota/create, payment/verification, reflas/upload, sync/bulk"},
    {"GET", "/uploads/a.jpg", "ProtectedImage (pages, with the bearer token)"},
    // notas
    {"GET", "/notas", "nota/queries"},
    {"GET", "/notas/n-1", "nota/queries, payment/payments"},
    {"POST", "/notas", "nota/create"},
    {"PUT", "/notas/n-1", "nota/actions"},
    {"DELETE", "/notas/n-1", "nota/actions"},
    {"POST", "/notas/n-1/approve", "nota/actions"},
    {"POST", "/notas/n-1/reject", "nota/actions"},
    {"POST", "/notas/n-1/request-revision", "nota/actions"},
    {"POST", "/notas/n-1/submit-revision", "nota/actions"},
    {"POST", "/notas/n-1/mark-approval-complete", "nota/actions"},
    {"POST", "/notas/n-1/mark-printed", "nota/actions"},
    {"POST", "/notas/n-1/items", "nota/actions"},
    {"DELETE", "/notas/n-1/items/i-1", "nota/actions"},
    {"POST", "/notas/n-1/koreksi/add-items", "nota/actions"},
    {"POST", "/notas/n-1/koreksi/remove-item", "nota/actions"},
    {"PUT", "/notas/n-1/pembayaran/p-1/metode", "nota/actions"},
    {"GET", "/notas/n-1/koreksi", "nota/actions"},
    // payments
    {"POST", "/notas/n-1/pembayaran", "payment/payments"},
    {"POST", "/notas/n-1/pembayaran-verify", "payment/verification"},
    {"POST", "/notas/n-1/pembayaran/p-1/verify", "payment/verification"},
    {"POST", "/notas/n-1/verify-offline-payment", "payment/verification"},
    {"GET", "/pembayarans", "payment/payments"},
    {"GET", "/pembayarans/p-1", "payment/payments"},
    {"POST", "/pembayarans", "payment/payments (hybrid save)"},
    {"PUT", "/pembayarans/p-1", "payment/payments (hybrid save)"},
    // credit and the ledger
    {"GET", "/kredits", "credit/kredit, sync push"},
    {"GET", "/kredits/k-1", "credit/kredit"},
    {"POST", "/kredits", "credit/kredit (hybrid save), sync push"},
    {"PUT", "/kredits/k-1", "credit/kredit (hybrid save), sync push"},
    {"DELETE", "/kredits/k-1", "credit/kredit, sync push"},
    {"GET", "/buku-kas/utang-piutang", "credit/utang_piutang"},
    {"GET", "/buku-kas/utang-piutang/u-1", "credit/utang_piutang"},
    {"POST", "/buku-kas/utang-piutang", "credit/utang_piutang"},
    {"DELETE", "/buku-kas/utang-piutang/u-1", "credit/utang_piutang"},
    {"POST", "/buku-kas/utang-piutang/u-1/pembayaran", "credit/utang_piutang"},
    {"DELETE", "/buku-kas/utang-piutang/u-1/pembayaran/c-1", "credit/utang_piutang"},
    // shared settings and the category a capital setting names
    {"GET", "/kas/settings", "settings/by_key"},
    {"GET", "/kas/settings/modal.reset_time", "settings/by_key"},
    {"PUT", "/kas/settings/modal.reset_time", "settings/capital"},
    {"GET", "/kas/kategori-alokasi-modal/k-1", "settings/capital"},
    // deliveries
    {"GET", "/reflas", "reflas/queries"},
    {"GET", "/reflas/r-1", "reflas/queries"},
    {"PUT", "/reflas/r-1", "reflas/update, sync push"},
    {"DELETE", "/reflas/r-1", "reflas/update, sync push"},
    {"POST", "/reflas", "reflas/save (hybrid save), sync push"},
    {"POST", "/reflas/r-1/undo-no-reflas-correction", "reflas/save"},
    // berita acara and invoices
    {"GET", "/berita-acaras", "berita_acara/queries"},
    {"GET", "/berita-acaras/b-1", "berita_acara/queries"},
    {"POST", "/berita-acaras", "berita_acara/save (hybrid save), sync push"},
    {"PUT", "/berita-acaras/b-1", "berita_acara/save (hybrid save), sync push"},
    {"POST", "/berita-acara/b-1/rekonsiliasi", "berita_acara/save"},
    {"POST", "/invoices", "invoice (hybrid save), sync push"},
    {"PUT", "/invoices/i-1", "invoice (hybrid save), sync push"},
    {"GET", "/invoices", "invoice/create"},
    {"GET", "/invoices/i-1", "invoice/create"},
    {"GET", "/berita-acara/b-1/invoice/raw", "invoice/create"},
    {"POST", "/berita-acara/b-1/invoice/commit", "invoice/create"},
    {"POST", "/berita-acaras/pembayaran-manual", "berita_acara/money (hybrid save), sync push"},
    {"PUT", "/berita-acaras/pembayaran-manual/p-1", "berita_acara/money (hybrid save), sync push"},
    {"GET", "/salah-bayar", "ui salahBayarService"},
    {"POST", "/berita-acara/b-1/batal-rekonsiliasi", "berita_acara/reconcile"},
    {"DELETE", "/berita-acara/b-1", "berita_acara/reconcile"},
    {"PATCH", "/berita-acara/b-1/ppn-pph", "ui updatePpnPph"},
    {"GET", "/berita-acara/b-1/check-duplicate", "ui rekonsiliasi-calls"},
    {"DELETE", "/berita-acara/b-1/duplicate", "ui rekonsiliasi-calls"},
    {"POST", "/berita-acara/b-1/merge-duplicates", "ui rekonsiliasi-calls"},
    // master data: reads, the hybrid save, deletes, the sync pull of the master tables
    {"GET", "/suppliers", "master_data/queries, smart_sync_manager"},
    {"GET", "/suppliers/s-1", "master_data/queries"},
    {"POST", "/suppliers", "master_data/writes, sync push"},
    {"PUT", "/suppliers/s-1", "master_data/writes, sync push"},
    {"DELETE", "/suppliers/s-1", "master_data/writes, sync push"},
    {"GET", "/bank-accounts", "master_data/queries, smart_sync_manager"},
    {"GET", "/bank-accounts/b-1", "master_data/queries"},
    {"POST", "/bank-accounts", "master_data/writes, sync push"},
    {"PUT", "/bank-accounts/b-1", "master_data/writes, sync push"},
    {"DELETE", "/bank-accounts/b-1", "master_data/writes, sync push"},
    {"GET", "/mills", "master_data/queries, smart_sync_manager"},
    {"GET", "/mills/m-1", "master_data/queries"},
    {"POST", "/mills", "master_data/writes, sync push"},
    {"PUT", "/mills/m-1", "master_data/writes, sync push"},
    {"DELETE", "/mills/m-1", "master_data/writes, sync push"},
    {"GET", "/perusahaan", "master_data/queries, smart_sync_manager"},
    {"GET", "/perusahaan/pt-1", "master_data/queries, table_rules"},
    {"POST", "/perusahaan", "master_data/writes, sync push"},
    {"PUT", "/perusahaan/pt-1", "master_data/writes, sync push"},
    {"DELETE", "/perusahaan/pt-1", "master_data/writes, sync push"},
    {"GET", "/jenis-potongans", "master_data/queries, smart_sync_manager"},
    {"GET", "/jenis-potongans/j-1", "master_data/queries"},
    {"POST", "/jenis-potongans", "master_data/writes, sync push"},
    {"PUT", "/jenis-potongans/j-1", "master_data/writes, sync push"},
    {"DELETE", "/jenis-potongans/j-1", "master_data/writes, sync push"},
    {"GET", "/kategori-transaksi", "smart_sync_manager"},
    {"GET", "/mill-pajak-rates", "smart_sync_manager"},
    // prices: the lists, today's, the master-data write routes
    {"GET", "/harga-tbs", "master_data/queries, smart_sync_manager"},
    {"GET", "/harga-brondolan", "master_data/queries, smart_sync_manager"},
    {"GET", "/harga-berat-mentah", "master_data/queries, smart_sync_manager"},
    {"GET", "/harga-tbs/current", "master_data/queries"},
    {"GET", "/harga-brondolan/current", "master_data/queries"},
    {"GET", "/harga-berat-mentah/current", "master_data/queries"},
    {"POST", "/masters/harga-tbs", "master_data/writes, sync push"},
    {"POST", "/masters/harga-brondolan", "master_data/writes, sync push"},
    {"POST", "/masters/harga-berat-mentah", "master_data/writes, sync push"},
    {"POST", "/masters/mill-pajak-rates", "sync push"},
    {"DELETE", "/masters/harga-tbs/h-1", "master_data/writes, sync push"},
    {"DELETE", "/masters/harga-brondolan/h-1", "master_data/writes, sync push"},
    {"DELETE", "/masters/harga-berat-mentah/h-1", "master_data/writes, sync push"},
    {"DELETE", "/masters/mill-pajak-rates/h-1", "sync push"},
    // the mills' tax rates: the rate in force and the screen's edits
    {"GET", "/mill-pajak-rates/effective", "master_data/mill_pajak_rate"},
    {"PUT", "/masters/mill-pajak-rates/r-1", "master_data/mill_pajak_rate"},
    // the cash book: the capital writes, their refresh reads, the closing, the categories
    {"POST", "/kas/modal", "kas/capital"},
    {"GET", "/kas/modal", "kas/capital"},
    {"POST", "/kas/alokasi", "kas/capital"},
    {"POST", "/kas/transfer", "kas/capital"},
    {"POST", "/kas/transfer-internal", "kas/capital"},
    {"POST", "/kas/pengeluaran", "kas/capital"},
    {"POST", "/kas/realisasi", "kas/realisasi"},
    {"PUT", "/kas/realisasi/r-1", "kas/realisasi"},
    {"GET", "/kas/transaksi-history", "kas/capital, kas/realisasi"},
    {"POST", "/kas/tutup-buku", "kas/tutup_buku"},
    {"GET", "/kas/tutup-buku/status", "kas/tutup_buku"},
    {"GET", "/kas/tutup-buku/check-blocking", "kas/tutup_buku"},
    {"GET", "/kas/kategori-alokasi-modal", "kas/kategori, kas/capital"},
    {"GET", "/kas/kategori-alokasi-modal/k-1", "kas/kategori"},
    {"POST", "/kas/kategori-alokasi-modal", "kas/kategori (hybrid save), sync push"},
    {"PUT", "/kas/kategori-alokasi-modal/k-1", "kas/kategori (hybrid save), sync push"},
    {"DELETE", "/kas/kategori-alokasi-modal/k-1", "kas/kategori, sync push"},
    // users, roles, the permission catalogue and the grants
    {"GET", "/users", "administration/users"},
    {"GET", "/users/u-1", "administration/users"},
    {"POST", "/users", "administration/users"},
    {"PUT", "/users/u-1", "administration/users"},
    {"DELETE", "/users/u-1", "administration/removals, sync push"},
    {"GET", "/roles", "administration/catalogue"},
    {"GET", "/roles/r-1", "administration/catalogue"},
    {"POST", "/roles", "administration/catalogue (hybrid save)"},
    {"PUT", "/roles/r-1", "administration/catalogue (hybrid save), sync push"},
    {"DELETE", "/roles/r-1", "administration/removals, sync push"},
    {"GET", "/roles/r-1/permissions", "administration/catalogue"},
    {"POST", "/roles/r-1/permissions", "administration/removals, sync push"},
    {"DELETE", "/roles/r-1/permissions/p-1", "administration/removals, sync push"},
    {"GET", "/permissions", "administration/catalogue"},
    {"GET", "/permissions/p-1", "administration/catalogue"},
    {"POST", "/permissions", "administration/catalogue (hybrid save)"},
    {"PUT", "/permissions/p-1", "administration/catalogue (hybrid save), sync push"},
    {"DELETE", "/permissions/p-1", "administration/removals, sync push"},
    // the cash book's reads, the remainder edit and the daily return, the bookkeeping
    {"GET", "/kas", "kas/history"},
    {"GET", "/kas/k-1", "kas/history"},
    {"GET", "/kas/transaksi-history/h-1", "kas/history, kas/remainder"},
    {"PUT", "/kas/transaksi-history/h-1", "kas/remainder, sync push"},
    {"GET", "/kas/modal/total-sisa", "kas/history"},
    {"GET", "/kas/rekap-harian", "kas/history"},
    {"GET", "/kas/laporan-harian-pembukuan", "kas/history"},
    {"POST", "/pembukuan/kategori", "kas/pembukuan (hybrid save), sync push"},
    {"PUT", "/pembukuan/kategori/k-1", "kas/pembukuan (hybrid save), sync push"},
    {"DELETE", "/pembukuan/kategori/k-1", "kas/pembukuan, sync push"},
    {"GET", "/buku-kas", "kas/pembukuan"},
    // the pages' own calls: the month's reports and the non-cash assets
    {"GET", "/buku-kas/ringkasan", "ui bukuKasReportService"},
    {"GET", "/buku-kas/laba-rugi", "ui bukuKasReportService"},
    {"GET", "/buku-kas/laba-rugi/rincian", "ui bukuKasReportService"},
    {"GET", "/buku-kas/arus-kas", "ui bukuKasReportService"},
    {"GET", "/buku-kas/arus-kas/rincian", "ui bukuKasReportService"},
    {"GET", "/buku-kas/neraca", "ui bukuKasReportService"},
    {"GET", "/buku-kas/aging", "ui bukuKasReportService"},
    {"GET", "/buku-kas/anggap-lunas", "ui bukuKasReportService"},
    {"GET", "/buku-kas/periode-available", "ui bukuKasReportService"},
    {"GET", "/buku-kas/aset-non-kas", "ui asetNonKasService"},
    {"POST", "/buku-kas/aset-non-kas", "ui asetNonKasService"},
    {"GET", "/buku-kas/aset-non-kas/a-1", "ui asetNonKasService"},
    {"PATCH", "/buku-kas/aset-non-kas/a-1", "ui asetNonKasService"},
    {"DELETE", "/buku-kas/aset-non-kas/a-1", "ui asetNonKasService"},
    // the owner's check mark on a report
    {"GET", "/reports/approval-status", "ui reportApprovalService"},
    {"POST", "/reports/approve", "ui reportApprovalService"},
    {"POST", "/reports/unapprove", "ui reportApprovalService"},
    // the mill billing screens: the production report and the checklist's tick
    {"GET", "/berita-acara/laporan-produksi", "ui laporanService"},
    {"POST", "/berita-acara/ceklist-pembayaran-mill", "ui laporanService"},
    // the pages' own calls: the report screens asking the server first, the dashboard's team
    {"GET", "/reports/reflas-nota", "ui laporanService"},
    {"GET", "/reports/laba-per-mill", "ui laporanService"},
    {"GET", "/reports/user-activity", "ui dashboardService"},
    // the pages' own calls: the mill payment hub, its billing reports and the wrong payments
    {"GET", "/berita-acara/tagihan-mill", "ui laporan-billing"},
    {"GET", "/berita-acara/tagihan-mill-rincian", "ui laporan-billing"},
    {"GET", "/berita-acara/laporan-checklist-pembayaran", "ui laporan-billing"},
    {"GET", "/berita-acara", "ui pembayaran-mill (BA of the allocation)"},
    {"POST", "/buku-kas/mill-payments", "ui millPaymentService"},
    {"DELETE", "/buku-kas/mill-payments/t-1", "ui millPaymentService"},
    {"GET", "/buku-kas/mill-payments/pool/pt-1", "ui millPaymentService"},
    {"POST", "/buku-kas/mill-payments/pool/pt-1/preview-snap", "ui millPaymentService"},
    {"POST", "/buku-kas/mill-payments/pool/pt-1/allocate", "ui millPaymentService"},
    {"POST", "/buku-kas/mill-payments/pool/pt-1/ba/b-1/release", "ui millPaymentService"},
    {"GET", "/buku-kas/mill-payments/pool/pt-1/preview-auto-allocate", "ui millPaymentService"},
    {"POST", "/buku-kas/mill-payments/pool/pt-1/auto-allocate", "ui millPaymentService"},
    {"POST", "/salah-bayar/s-1/confirm", "ui salahBayarService"},
    {"POST", "/salah-bayar/s-1/resolve", "ui salahBayarService"},
    {"DELETE", "/salah-bayar/s-1", "ui salahBayarService"},
    // data health, the evidence files, the documents to attach and the important documents
    {"GET", "/data-health/summary", "data_health"},
    {"GET", "/data-health/mills-tanpa-pt", "data_health"},
    {"GET", "/data-health/ba-tanpa-mill", "data_health"},
    {"GET", "/data-health/ba-kembar", "data_health"},
    {"GET", "/data-health/reflas-bermasalah", "data_health"},
    {"GET", "/data-health/mills-missing-master", "data_health"},
    {"POST", "/data-health/fix/ba-mill", "data_health"},
    {"POST", "/data-health/fix/reflas", "data_health"},
    {"GET", "/reports/bukti-files", "unduh_data/bukti"},
    {"GET", "/reports/berkas/ringkasan", "unduh_data/berkas"},
    {"GET", "/reports/berkas/daftar", "unduh_data/berkas"},
    {"POST", "/reports/berkas/lampirkan", "unduh_data/berkas"},
    {"GET", "/buku-kas/dokumen", "ui dokumenService"},
    {"POST", "/buku-kas/dokumen", "ui dokumenService"},
    {"GET", "/buku-kas/dokumen/d-1", "ui dokumenService"},
    {"PATCH", "/buku-kas/dokumen/d-1", "ui dokumenService"},
    {"DELETE", "/buku-kas/dokumen/d-1", "ui dokumenService"},
    // The tax invoices, deposits and reports.
    {"GET", "/berita-acara/faktur-pajak-tagihan", "berita_acara/pajak_online"},
    {"GET", "/berita-acara/faktur-pajak-tagihan/f-1", "berita_acara/pajak_online"},
    {"POST", "/berita-acara/buat-efaktur", "berita_acara/pajak_online"},
    {"PATCH", "/berita-acara/faktur-pajak/f-1", "berita_acara/pajak_online, ui beritaAcaraService"},
    {"POST", "/berita-acara/pembayaran-pajak", "berita_acara/pajak_online"},
    {"GET", "/berita-acara/laporan-ppn-masa", "berita_acara/pajak_online"},
    {"GET", "/berita-acara/laporan-pajak/export-csv", "ui beritaAcaraService"},
    {"GET", "/reports/pajak-operasional", "ui laporan-pajak"},
};

// A router over the server's rows, added in the given order; the handlers answer their own row.
Router router_of(const std::vector<RouteInfo>& rows) {
  // The router is filled by one add call and returned by value. That add throws std::logic_error
  // when two rows match the same requests, so a clash in the server's own table stops the calling
  // test here, before any request is looked up.
  Router r;
  std::vector<Route> routes;
  // The handler of row i answers with status i, so the status is an index and not an HTTP code.
  // Row 3 of the input answers 3 wherever the router keeps it, which lets row_index name the
  // matched row without relying on how the router stores its rows.
  for (size_t i = 0; i < rows.size(); ++i)
    routes.push_back({rows[i].method, rows[i].pattern, rows[i].right, [i](const standin::Request&) {
                        // The index is captured by value because the handler runs long after the
                        // loop has ended; a captured reference would dangle. The cast to int also
                        // sets the range: indexes from 0 up to the number of rows less one, which
                        // leaves -1 free to mean no match.
                        return standin::Answer{static_cast<int>(i), nullptr};
                      }});
  r.add(std::move(routes));
  return r;
}

// Builds a server with default options and a fixed secret just to read its route table, so the
// tests check the rows the server registers and not a second list kept by hand. The vector is
// returned by value, since the server object ends with this function.
std::vector<RouteInfo> server_rows() {
  standin::Server server(standin::Options{}, "contract-test-secret");
  return server.routes();
}

// A row of its own: the request's method named, not a catch-all of the path.
bool own_row(const RouteInfo& row) { return row.method != "*" && !row.pattern.ends_with("/**"); }

// The index of the row `router_of` made for the request; -1: none.
int row_index(const Router& router, std::string_view method, std::string_view path) {
  // Receives the values of the pattern's parameters from the lookup. It is then handed on with the
  // request, as a real call would carry it, although the handlers made by router_of ignore the
  // request.
  std::vector<std::string> params;
  const Route* row = router.find(method, path, params);
  // Must come before the handler call, since the pointer is null when no row matches. Real indexes
  // start at 0, so -1 cannot be mistaken for one.
  if (!row) return -1;
  // The empty body and the actor are named locals, so they live through the handler call whether
  // the request copies them or refers to them.
  const std::string body;
  const standin::Actor nobody;
  // The status is the row's index only for a router made by router_of. A router with ordinary
  // handlers would give a number here that says nothing about the row.
  return row->handler(standin::Request{method, path, "", body, "", nobody, params}).status;
}

// Uses EXPECT and not ASSERT, so one run reports each request without a row instead of stopping at
// the first. An entry that appears twice in the table, such as the GET of one capital category, is
// simply checked twice.
TEST(StandinContract, EveryClientRequestHasARow) {
  // The same vector has to feed router_of and the lookups below, unsorted and unchanged in
  // between, because the index that comes back is a position in it.
  const auto rows = server_rows();
  const Router router = router_of(rows);
  for (const auto& c : kClientRequests) {
    const int index = row_index(router, c.method, c.path);
    // The order of the two operands matters: -1 cast to size_t would be a huge index, so own_row
    // may run only after the sign test. The message repeats that test for the same reason, because
    // it is built exactly when this fails, and then index may be -1. A path met only by a
    // catch-all is a failure too, and the message names that catch-all.
    EXPECT_TRUE(index >= 0 && own_row(rows[static_cast<size_t>(index)]))
        << "no stand-in row for " << c.method << " " << c.path << " (sent by " << c.where << ")"
        << (index >= 0 ? ", only the catch-all " + rows[static_cast<size_t>(index)].method + " " +
                             rows[static_cast<size_t>(index)].pattern
                       : std::string());
  }
}

// The server adds its route files in one order; reversed, every request still gets the same row.
TEST(StandinContract, TheRowARequestGetsDoesNotDependOnTheOrder) {
  const auto rows = server_rows();
  // A copy is reversed, so the rows are the same and only the order in which they are added
  // differs. A router that took the first match would show up here wherever a general and a
  // specific row overlap.
  auto reversed = rows;
  std::reverse(reversed.begin(), reversed.end());
  const Router forward = router_of(rows), backward = router_of(reversed);
  // Probes are kept as one string, method and path with a space between, so the table entries and
  // the odd requests below share one loop and each probe can serve as its own failure message.
  std::vector<std::string> probes;
  for (const auto& c : kClientRequests) probes.push_back(std::string(c.method) + " " + c.path);
  // These requests are not in the client's table. They pair a known path with another method, or
  // leave off an id, as in "DELETE /masters/harga-tbs". Such requests may fall to a catch-all, to
  // a parameter row or to nothing, which is where overlapping rows compete and the order could
  // start to matter.
  for (const char* odd :
       {"GET /notas/n-1/approve", "PATCH /notas/n-1/pembayaran", "GET /reflas/bulk", "PATCH /kredits/k-1",
        "GET /buku-kas/utang-piutang/u-1/pembayaran", "DELETE /masters/harga-tbs"})
    probes.emplace_back(odd);
  for (const auto& probe : probes) {
    // Splits at the first space: "GET /health" gives position 3, so the method is "GET" and the
    // path "/health". A path with a space in it would still split correctly, but a probe without
    // one would be cut wrongly, so new probes must keep this form.
    const auto space = probe.find(' ');
    const std::string method = probe.substr(0, space), path = probe.substr(space + 1);
    // Each lookup gets its own vector, so the parameters of the two routers can be compared
    // afterwards.
    std::vector<std::string> a, b;
    const Route* x = forward.find(method, path, a);
    const Route* y = backward.find(method, path, b);
    // Either both routers find a row or neither does. This one is an ASSERT because the lines
    // below dereference both pointers, and after a mismatch one of them would be null.
    ASSERT_EQ(x == nullptr, y == nullptr) << probe;
    // Finding nothing in both routers counts as agreement. A client request without a row
    // therefore passes here; the test above is the one that catches it.
    if (!x) continue;
    // Compares method and pattern and not the handlers' answers, because the indexes differ by
    // design: with n rows, row i of the forward router is row n - 1 - i of the backward one.
    EXPECT_EQ(x->method + " " + x->pattern, y->method + " " + y->pattern) << probe;
    EXPECT_EQ(a, b) << probe;
  }
}

// A parameter's name plays no part in matching, so "/notas/{id}" and "/notas/{nota}" under one
// method cover the same requests and neither is more specific. The router refuses the second row
// when it is added, which keeps later lookups free of ties.
TEST(StandinRouter, TwoRowsForTheSameRequestsAreRefused) {
  // Has the shape of a handler but is never called; only the adding of rows is tested here.
  auto none = [](const standin::Request&) { return standin::Answer{}; };
  Router r;
  r.add({{"GET", "/notas/{id}", "", none}});
  // The clash is with a row from an earlier add call, so the check has to cover the rows already
  // held and not just the batch being added.
  EXPECT_THROW(r.add({{"GET", "/notas/{nota}", "", none}}), std::logic_error);
  // The same pattern under another method is no clash. This also shows that the router still takes
  // rows after it has refused one.
  EXPECT_NO_THROW(r.add({{"PUT", "/notas/{nota}", "", none}}));
}

// A small table in which several rows match one path, so that each case has exactly one right
// answer and at least two of the rules for choosing are needed to reach it.
TEST(StandinRouter, TheMostSpecificRowWins) {
  struct Case {
    const char* method;
    const char* path;
    // The expected winner, written as method, space, pattern, to be compared with the same text
    // built from the row found.
    const char* row;
    std::vector<std::string> params;
  };
  const std::vector<Case> cases{
      {"POST", "/notas/n-1/pembayaran", "POST /notas/{id}/pembayaran", {"n-1"}},
      {"GET", "/notas/n-1/pembayaran", "* /notas/{id}/pembayaran", {"n-1"}},
      {"POST", "/notas/n-1/approve", "* /notas/{id}/**", {"n-1", "approve"}},
      {"GET", "/notas/a%2Fb", "GET /notas/{id}", {"a/b"}},
      {"GET", "/notas/n-1/x/y", "* /notas/{id}/**", {"n-1", "x/y"}},
      {"GET", "/notas/current", "GET /notas/current", {}},
  };
  // Neither order would pass with a router that takes the first match. As written, "/notas/{id}"
  // comes before "/notas/current" and would swallow it; reversed, the "*" row for pembayaran comes
  // before the POST one.
  const std::vector<std::pair<const char*, const char*>> rows{{"GET", "/notas/{id}"},
                                                              {"GET", "/notas/current"},
                                                              {"*", "/notas/{id}/**"},
                                                              {"POST", "/notas/{id}/pembayaran"},
                                                              {"*", "/notas/{id}/pembayaran"}};
  for (int order = 0; order < 2; ++order) {
    Router r;
    std::vector<Route> routes;
    for (const auto& [m, p] : rows)
      routes.push_back({m, p, "", [](const standin::Request&) { return standin::Answer{}; }});
    // The reversal has to happen before the add, which receives all the rows in one batch and
    // leaves the local vector moved from. Each pass builds its own router for that reason.
    if (order == 1) std::reverse(routes.begin(), routes.end());
    r.add(std::move(routes));
    for (const auto& c : cases) {
      // A fresh vector for each case, so values from an earlier match cannot slip into the
      // comparison; the last case expects it to be empty.
      std::vector<std::string> params;
      const Route* row = r.find(c.method, c.path, params);
      // Stops the test on a miss, because the next line dereferences the row.
      ASSERT_NE(row, nullptr) << c.method << " " << c.path;
      EXPECT_EQ(row->method + " " + row->pattern, c.row) << c.method << " " << c.path << " (order " << order << ")";
      EXPECT_EQ(params, c.params) << c.method << " " << c.path;
    }
    std::vector<std::string> params;
    // The rows all begin with "/notas", so this path has no candidate, and the lookup must give
    // null instead of falling back to a catch-all of another path.
    EXPECT_EQ(r.find("GET", "/kredits", params), nullptr);
  }
}

}  // namespace

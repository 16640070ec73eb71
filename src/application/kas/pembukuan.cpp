// The bookkeeping side of the cash book: the transaction categories (read server-first, saved
// through the hybrid save, deleted on the server only) and the cash book's entries.
#include "application/kas/kas.hpp"
#include "application/list_filters.hpp"
#include "application/online/frame.hpp"
#include "application/permissions.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "infrastructure/database_helpers/api_first.hpp"
#include "infrastructure/database_helpers/hybrid_save.hpp"
#include "infrastructure/database_helpers/local_fallback.hpp"
#include "support/clock.hpp"
#include "support/log.hpp"

namespace cvv::application::kas {

namespace {

constexpr log::Logger kPembukuanQuery{"PEMBUKUAN-QUERY"};

constexpr std::string_view kKategoriTransaksiRead = "kategori-transaksi";
// Reads and writes use different paths: lists come from kKategoriTransaksiRead, saves go here.
// delete_kategori_transaksi spells this same path out itself with a leading slash, so a change
// must be made in both places.
constexpr std::string_view kKategoriTransaksiWrite = "pembukuan/kategori";
constexpr std::string_view kBukuKasTable = "buku_kas";
constexpr std::string_view kNeedsServer = "Hapus kategori membutuhkan koneksi ke server. Coba lagi saat online.";

constexpr FilterKey kKategoriTransaksiKeys[]{
    {"search", Accept::NonEmptyText}, {"tipe", Accept::Text}, {"isActive", Accept::Flag}};

// Array order fixes the parameter order in the endpoint. The same endpoint text goes to the server
// and to the local read, so a key added here reaches both.
constexpr FilterKey kBukuKasKeys[]{{"page", Accept::WholeNumber},    {"limit", Accept::WholeNumber},
                                   {"search", Accept::NonEmptyText}, {"tanggalFrom", Accept::Text},
                                   {"tanggalTo", Accept::Text},      {"kategoriId", Accept::Text}};

// The rows as one page: what the pager shows when the server sent no paging of its own.
json::Json one_page(json::Json rows) {
  // Counted before the rows are moved into the answer on the next line; afterwards the size would
  // be lost. Three rows give total 3 on page 1 of 1, and anything that is not an array counts as
  // 0.
  const std::size_t n = rows.is_array() ? rows.size() : 0;
  return {{"data", std::move(rows)}, {"meta", {{"page", 1}, {"limit", 10}, {"total", n}, {"totalPages", 1}}}};
}

// The server's own paged answer when the rows are exactly one object holding both.
bool is_paged_answer(const json::Json& rows) {
  // The size is tested before rows[0] is touched, because indexing an empty constant array is
  // undefined. Both keys are required, so a lone ordinary entry without them is still treated as a
  // row.
  return rows.is_array() && rows.size() == 1 && rows[0].is_object() && rows[0].contains("data") &&
         rows[0].contains("meta");
}

// The offline form of get_buku_kas. It hands over the same endpoint text the server would have
// received, filters included, and wraps the rows with one_page so the caller meets the same data
// and meta shape as online.
Result<json::Json> local_buku_kas(db::Pool& store, const std::string& endpoint) {
  auto rows = db::local_list_read(store, kBukuKasTable, endpoint, std::nullopt);
  if (!rows) return fail(std::move(rows.error()));
  return one_page(json::Json(std::move(*rows)));
}

}  // namespace

std::string kategori_transaksi_endpoint(const std::optional<json::Json>& filters) {
  return list_endpoint(kKategoriTransaksiRead, kKategoriTransaksiKeys, filters);
}

std::string buku_kas_endpoint(const std::optional<json::Json>& filters) {
  return list_endpoint("buku-kas", kBukuKasKeys, filters);
}

// Answers with the bare list of rows, unlike get_buku_kas, which wraps its rows in data and meta.
// The choice between server and local copy is made inside api_first_get.
Result<json::Json> get_kategori_transaksi(Services& services, const std::optional<json::Json>& filters) {
  if (!services.store) return fail(Error::local_store(services.store_error));
  kPembukuanQuery.err("✨ API-FIRST: Get kategori_transaksi called: filters={}", online::shown_option(filters));
  const std::string endpoint = kategori_transaksi_endpoint(filters);
  kPembukuanQuery.err("🚀 API-FIRST endpoint: {}", endpoint);
  auto rows = db::api_first_get(*services.store, services.server(), kKategoriTransaksiTable, endpoint, std::nullopt);
  if (!rows) return fail(std::move(rows.error()));
  return json::Json(std::move(*rows));
}

Result<json::Json> save_kategori_transaksi(Services& services, const json::Json& data) {
  if (!services.store) return fail(Error::local_store(services.store_error));
  const ServerLink server = services.server();
  // The right is checked before the data is looked at, so a user without it gets the refusal even
  // when the data is malformed as well.
  if (auto refused = online::missing_right(services, server, permissions::kPembukuanKategori))
    return fail(std::move(*refused));
  if (!data.is_object()) return fail(Error::not_an_object());
  if (auto bad = online::record_id_fault(kKategoriTransaksiTable, data)) return fail(std::move(*bad));
  auto saved = db::hybrid_save(*services.store, server, kKategoriTransaksiTable, kKategoriTransaksiWrite, data,
                               db::OfflinePath::QueueNew);
  if (!saved) return fail(std::move(saved.error()));
  return std::move(*saved);
}

// Nothing is ever queued here, unlike the delete of an allocation category. The local row is
// marked only after the server has accepted the delete, so a failure at an earlier step leaves the
// local copy as it was.
Result<json::Json> delete_kategori_transaksi(Services& services, const std::string& id) {
  if (!services.store) return fail(Error::local_store(services.store_error));
  const ServerLink server = services.server();
  if (auto refused = online::missing_right(services, server, permissions::kPembukuanKategori))
    return fail(std::move(*refused));
  if (id.empty()) return fail(Error::invalid_argument("ID is required"));
  if (auto bad = online::bad_id(kKategoriTransaksiTable, id)) return fail(std::move(*bad));
  // Carries the same kind and message as a Transport failure of the call below, so the user reads
  // one text whether the link was already down or broke on the way.
  if (!server.online()) return fail(Error::transport(std::string(kNeedsServer)));
  auto reply = server.api.del(online::record_path("/pembukuan/kategori", id));
  if (!reply) {
    // Only a server that could not be reached is told as such; its refusal is its own word.
    const Error& e = reply.error();
    if (e.is(ErrorKind::SessionExpired)) return fail(Error::session_expired());
    if (e.is(ErrorKind::Transport)) return fail(Error::transport(std::string(kNeedsServer)));
    return fail(e);
  }
  (void)db::db_execute_helper(*services.store, "UPDATE kategori_transaksis SET deleted_at = ? WHERE id = ?",
                              {now_rfc3339(), id});
  // Success is reported whatever became of the local mark, whose result is discarded: the server
  // has already deleted the category, and an error here would suggest otherwise.
  return json::Json{{"success", true}, {"message", "Kategori deleted successfully"}};
}

// Offline, and after a failed call other than an ended session, the local rows are served as one
// page. Online, the paging is taken from the first source that has it: the reply's meta, then a
// paged object inside the rows, then figures made up by one_page.
Result<json::Json> get_buku_kas(Services& services, const std::optional<json::Json>& filters) {
  if (!services.store) return fail(Error::local_store(services.store_error));
  db::Pool& store = *services.store;
  kPembukuanQuery.err("✨ API-FIRST: Get buku_kas called: filters={}", online::shown_option(filters));
  const std::string endpoint = buku_kas_endpoint(filters);
  kPembukuanQuery.err("🚀 API-FIRST endpoint: {}", endpoint);
  const ServerLink server = services.server();
  if (!server.online()) return local_buku_kas(store, endpoint);
  // The endpoint is built without a leading slash, which the local read takes as it is; the API
  // path needs one.
  auto reply = server.api.get_list("/" + endpoint);
  if (!reply) {
    // An ended session is the one failure passed on, since showing local rows would hide that the
    // user must log in again. Other errors, a refusal included, fall back to the local copy.
    if (reply.error().is(ErrorKind::SessionExpired)) return fail(Error::session_expired());
    return local_buku_kas(store, endpoint);
  }
  json::Json rows = reply->data ? std::move(*reply->data) : json::Json::array();
  // Caching comes before the returns below because each of them moves rows or a part of it away;
  // get<db::Rows>() makes a copy and leaves rows intact.
  if (rows.is_array()) db::cache_server_rows(store, server, kBukuKasTable, rows.get<db::Rows>());
  if (reply->meta) return json::Json{{"data", std::move(rows)}, {"meta", std::move(*reply->meta)}};
  // For rows of the form [{"data": [...], "meta": {...}}] the inner object is already the whole
  // answer; wrapping it again would make the page look like a single entry.
  if (is_paged_answer(rows)) return std::move(rows[0]);
  return one_page(std::move(rows));
}

}  // namespace cvv::application::kas

// The ledger of debts and receivables, kept by the server alone: every call goes out once with
// the session's token, and the answer comes back as the server gave it. Nothing is cached.
#include "application/credit/credit.hpp"
#include "application/list_filters.hpp"
#include "application/online/frame.hpp"
#include "application/online/vet.hpp"
#include "application/permissions.hpp"
#include "support/percent.hpp"

namespace cvv::application::credit {

namespace {

// Root of the ledger's paths: the list and the creation use it as it is, while entry_path puts an
// id and an optional suffix behind it.
constexpr std::string_view kBase = "/buku-kas/utang-piutang";
constexpr std::string_view kOffline = "Utang piutang membutuhkan koneksi ke server. Coba lagi saat online.";
// The server's sentence is the user's to read, as it is.
constexpr online::Failure kFailure{"UTANG-PIUTANG", "❌ API request failed: ", ""};

constexpr FilterKey kLedgerKeys[]{{"jenis", Accept::NonEmptyText},     {"status", Accept::NonEmptyText},
                                  {"pihakType", Accept::NonEmptyText}, {"pihakId", Accept::NonEmptyText},
                                  {"search", Accept::NonEmptyText},    {"page", Accept::WholeNumber},
                                  {"limit", Accept::WholeNumber}};

// Serves both entry ids and instalment ids, so the two are held to the same rules. The empty id is
// caught first to give it its own error.
std::optional<Error> id_fault(const std::string& id) {
  if (id.empty()) return Error::id_required();
  return online::bad_id("utang_piutang", id);
}

std::string entry_path(const std::string& id, std::string_view suffix = {}) {
  return online::record_path(kBase, id, suffix);
}

// One request on the ledger; a write asks for the user's right first.
Result<json::Json> call(Services& services, online::Method method, const std::string& path, const json::Json* body,
                        bool write, const std::optional<std::string>& key = {}) {
  // The key is bound to the server link here, before anything is sent. Reads and deletions leave
  // it out and pass none.
  auto acting = online::server_for(services, key);
  if (!acting) return fail(std::move(acting.error()));
  const ServerLink& server = *acting;
  // Being offline is settled before the right is looked at, so an offline write is answered with
  // the connection message, not with a missing right.
  if (auto stop = online::offline_refusal(server, kOffline)) return fail(std::move(*stop));
  if (write)
    if (auto refused = online::missing_right(services, server, permissions::kUtangPiutangWrite))
      return fail(std::move(*refused));
  auto sent = online::send(server, method, path, body, kFailure);
  if (!sent) return fail(std::move(sent.error()));
  // Success without data takes two forms, no value at all or a JSON null. A deletion needs no more
  // than that and gets a success object; for a read, a creation or an instalment the caller
  // expects a record, so it becomes an error.
  if (!*sent || (*sent)->is_null()) {
    if (method == online::Method::Delete) return json::Json{{"success", true}};
    return fail(Error::no_data());
  }
  // The first * opens the result, the second the optional inside it; both were checked above.
  return std::move(**sent);
}

// A new amount of money on the ledger: an object with whole rupiah from 1 under `key`.
std::optional<Error> money_fault(const json::Json& data, const char* key) {
  // This is also where a body that is not an object gets refused, because the callers vet the
  // fields of objects only.
  if (!data.is_object()) return Error::not_an_object();
  auto it = data.find(key);
  // A missing, null or non-numeric amount is judged as 0. With {"nominal": null}, for example,
  // amount_fault receives 0, just as if the user had typed 0.
  const double amount = it != data.end() && it->is_number() ? it->get<double>() : 0;
  return online::amount_fault(amount, "Nominal");
}

}  // namespace

std::string utang_piutang_path(const std::optional<json::Json>& filters) {
  // The caller's filters are const, so the trimming works on a copy.
  std::optional<json::Json> cleaned = filters;
  // A search of blanks only narrows nothing.
  if (cleaned && cleaned->is_object())
    if (auto it = cleaned->find("search"); it != cleaned->end() && it->is_string()) {
      // Trims both ends: in "  budi " first is 2 and last is 5, so substr(2, 4) leaves "budi".
      // With blanks only, first is npos and the search becomes an empty string; that case must be
      // split off, as substr would throw on npos.
      std::string s = it->get<std::string>();
      const auto first = s.find_first_not_of(" \t\r\n");
      const auto last = s.find_last_not_of(" \t\r\n");
      *it = first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
    }
  return list_endpoint(kBase, kLedgerKeys, cleaned);
}

Result<json::Json> get_utang_piutang(Services& services, const std::optional<json::Json>& filters) {
  // A read carries no body and passes false for write, so call does not ask for the write right.
  return call(services, online::Method::Get, utang_piutang_path(filters), nullptr, false);
}

Result<json::Json> get_utang_piutang_detail(Services& services, const std::string& id) {
  // The id is vetted before it becomes part of a path, so a bad one ends here without a request.
  if (auto bad = id_fault(id)) return fail(std::move(*bad));
  return call(services, online::Method::Get, entry_path(id), nullptr, false);
}

Result<json::Json> create_utang_piutang(Services& services, const json::Json& data,
                                        const std::optional<std::string>& key) {
  // Data that is not an object skips the vetting but not the refusal: money_fault turns it away
  // next, so call only ever sends an object from here.
  if (data.is_object())
    if (auto bad = online::vet<UtangPiutangFields>(data)) return fail(std::move(*bad));
  if (auto bad = money_fault(data, "nominalAwal")) return fail(std::move(*bad));
  return call(services, online::Method::Post, std::string(kBase), &data, true, key);
}

Result<json::Json> delete_utang_piutang(Services& services, const std::string& id) {
  if (auto bad = id_fault(id)) return fail(std::move(*bad));
  return call(services, online::Method::Delete, entry_path(id), nullptr, true);
}

Result<json::Json> add_cicilan_utang_piutang(Services& services, const std::string& id, const json::Json& data,
                                             const std::optional<std::string>& key) {
  if (auto bad = id_fault(id)) return fail(std::move(*bad));
  if (data.is_object())
    if (auto bad = online::vet<CicilanFields>(data)) return fail(std::move(*bad));
  // The vetting above lets an absent or null nominal through, as its fields are optional; this
  // check is what makes the amount mandatory.
  if (auto bad = money_fault(data, "nominal")) return fail(std::move(*bad));
  return call(services, online::Method::Post, entry_path(id, "/pembayaran"), &data, true, key);
}

Result<json::Json> delete_cicilan_utang_piutang(Services& services, const std::string& id,
                                                const std::string& cicilan_id) {
  if (auto bad = id_fault(id)) return fail(std::move(*bad));
  // Both ids end up in the path, so both must pass before it is built.
  if (auto bad = id_fault(cicilan_id)) return fail(std::move(*bad));
  // The instalment id is encoded here because it travels inside the suffix, next to slashes that
  // must remain separators.
  return call(services, online::Method::Delete, entry_path(id, "/pembayaran/" + percent::encode(cicilan_id)), nullptr,
              true);
}

}  // namespace cvv::application::credit

/*
 * Translates one accepted write into the WebSocket messages that tell other clients about it;
 * nothing is sent here. messages_after looks the method and path up in a table, and the row's
 * function builds the messages from the request body, the answered data, the record as it was
 * before and the acting user. Where the answer does not hold enough, the optional find callback
 * supplies stored records. watched_record is the companion lookup that names the record a write is
 * about. There is no shared mutable state, and the order of the returned messages is the order in
 * which events are to be told.
 */
#include "ws_publish.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace standin {

using nlohmann::json;

namespace {

// Reads leniently: a missing key, a value of another type or a j that is no object gives an empty
// string, so a maker can read an incomplete answer without throwing.
std::string str(const json& j, const char* key) {
  if (!j.is_object()) return {};
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
// The same leniency for numbers, with 0 as the fallback; a number sent as text, such as "12", also
// gives 0.
double num(const json& j, const char* key) {
  if (!j.is_object()) return 0;
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<double>() : 0;
}

// Whole seconds in UTC, used as the stand-by for an empty changedAt.
std::string now_utc_seconds() {
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// "/notas/{id}/approve" against "/notas/abc/approve": the segments, "{}" standing for one.
bool matches(std::string_view pattern, std::string_view path, std::vector<std::string>* params = nullptr) {
  // Each turn strips one leading slash and compares one segment, so both texts must start with
  // "/". "/notas/{}/approve" against "/notas/abc/approve" takes "notas", stores "abc", takes
  // "approve" and ends with both empty. If one side runs out first the lengths differ: "/notas/"
  // does not match "/notas".
  while (!pattern.empty() || !path.empty()) {
    if (pattern.empty() || path.empty()) return false;
    pattern.remove_prefix(1);
    path.remove_prefix(1);
    const auto pe = pattern.find('/'), se = path.find('/');
    std::string_view p = pattern.substr(0, pe), s = path.substr(0, se);
    if (p == "{}") {
      // A placeholder needs at least one character, so "/notas//approve" is no match.
      if (s.empty()) return false;
      // Stored as soon as it is seen, so params may hold leftovers when a later segment fails.
      if (params) params->emplace_back(s);
    } else if (p != s) {
      return false;
    }
    pattern = pe == std::string_view::npos ? std::string_view() : pattern.substr(pe);
    path = se == std::string_view::npos ? std::string_view() : path.substr(se);
  }
  return true;
}

json msg(const char* type, json data) { return {{"type", type}, {"data", std::move(data)}}; }

// Answers come in two shapes, the nota itself or an object that wraps it under "nota"; both end up
// as the bare nota.
json nota_of(const AcceptedWrite& w) {
  if (w.data.is_object() && w.data.contains("nota") && w.data["nota"].is_object()) return w.data["nota"];
  return w.data;
}

// The old status comes from the record before the write and the new one from the answer. An empty
// changedAt is filled in later by messages_after.
json status_changed(const AcceptedWrite& w, const json& nota) {
  return msg("nota:status_changed", {{"notaId", str(nota, "id")},
                                     {"noNota", str(nota, "noNota")},
                                     {"oldStatus", str(w.before, "status")},
                                     {"newStatus", str(nota, "status")},
                                     {"changedBy", w.who.id},
                                     {"changedAt", str(nota, "updatedAt")},
                                     {"username", w.who.nama}});
}

// Takes the user apart from the record, so that a single post, a bulk post and a new nota can all
// tell a delivery in the same form.
json reflas_created(const json& r, const Actor& who) {
  return msg("reflas:created", {{"reflasId", str(r, "id")},
                                {"noReflas", str(r, "noReflas")},
                                {"supplierId", str(r, "supplierId")},
                                {"supplierName", str(r, "supplierName")},
                                {"nilaiReflas", num(r, "nilaiReflas")},
                                {"userId", who.id},
                                {"username", who.nama}});
}

// The deliveries a new nota takes: created when they came with it, locked in every case.
void reflas_of_nota(const AcceptedWrite& w, const json& nota, std::vector<json>& out) {
  if (!nota.contains("items") || !nota["items"].is_array()) return;
  const json rows = w.body.is_object() && w.body.contains("reflasBaru") ? w.body["reflasBaru"] : json::array();
  // Items and the body's reflasBaru rows are paired by position. With rows [{no id}, {"id":
  // "r2"}], item 0 is told as created and then locked, item 1 as locked only; an item beyond the
  // end of the rows counts as not brought along.
  for (std::size_t i = 0; i < nota["items"].size(); ++i) {
    const std::string id = str(nota["items"][i], "reflasId");
    // An item without an id, or one whose delivery cannot be looked up, is passed over, because
    // the message needs the number from the stored record.
    if (id.empty() || !w.find) continue;
    auto r = w.find("reflas", id);
    if (!r) continue;
    const bool brought = i < rows.size() && str(rows[i], "id").empty();
    // Creation goes out before the lock, so a client knows the delivery by the time it is told to
    // lock it.
    if (brought) out.push_back(reflas_created(*r, w.who));
    out.push_back(msg("reflas:locked", {{"reflasId", id},
                                        {"noReflas", str(*r, "noReflas")},
                                        {"notaId", str(nota, "id")},
                                        {"lockedBy", w.who.id},
                                        {"lockedAt", str(nota, "createdAt")}}));
  }
}

using Make = std::vector<json> (*)(const AcceptedWrite&);

// A payment on a nota: the nota as it is now (the verify routes answer no nota), the payment as
// answered or else the nota's newest.
std::vector<json> payment_added(const AcceptedWrite& w) {
  // "/notas/{id}/…": the id is the second segment.
  const std::string_view rest = w.path.substr(std::min(w.path.size(), std::string_view("/notas/").size()));
  // For "/notas/abc/pembayaran" the rest is "abc/pembayaran" and the id "abc". The min above keeps
  // substr from throwing on a path shorter than the prefix.
  const std::string id(rest.substr(0, rest.find('/')));
  // The answer is only the fallback; the stored nota replaces it when the lookup succeeds, so
  // totals and status are the ones after the payment.
  json n = nota_of(w);
  if (!id.empty() && w.find)
    if (auto now = w.find("notas", id)) n = std::move(*now);
  // An answered payment is used as it is. Otherwise the nota's list is searched: with a
  // pembayaranId the entry of that id is taken, and without one each entry overwrites the last, so
  // of [p1, p2, p3] p3 remains. If nothing fits, the payment fields go out as empty text and 0.
  json pay = w.data.is_object() ? w.data.value("pembayaran", json::object()) : json::object();
  if (!pay.is_object() || pay.empty()) {
    const std::string pid = str(w.data, "pembayaranId");
    if (n.contains("pembayaran") && n["pembayaran"].is_array())
      for (const auto& p : n["pembayaran"])
        if (pid.empty() || str(p, "id") == pid) pay = p;
  }
  std::vector<json> out{msg("nota:payment_added", {{"notaId", str(n, "id")},
                                                   {"noNota", str(n, "noNota")},
                                                   {"jumlahBayar", num(pay, "jumlahBayar")},
                                                   {"kasNama", str(pay, "kasNama")},
                                                   {"userId", w.who.id},
                                                   {"username", w.who.nama},
                                                   {"pembayaranId", str(pay, "id")},
                                                   {"totalTerbayar", num(n, "totalTerbayar")},
                                                   {"sisaBelumBayar", num(n, "sisaBelumBayar")},
                                                   {"newStatus", str(n, "status")},
                                                   {"paidAt", str(n, "updatedAt")}})};
  out.push_back(msg("kas:total_sisa_updated", {{"totalSisa", num(n, "sisaBelumBayar")}}));
  return out;
}

// make is a plain function pointer, so a row takes either a named function or a lambda that
// captures nothing.
struct Row {
  std::string_view method;
  std::string_view pattern;
  Make make;
};

// Method and whole path both have to match, and no request fits two rows, so their order carries
// no meaning. A write without a row is told to nobody.
const Row kRows[] = {
    {"POST", "/notas",
     [](const AcceptedWrite& w) {
       const json n = nota_of(w);
       // The nota is announced first and its deliveries after it, since the lock messages refer to
       // the nota by id.
       std::vector<json> out{msg("nota:created", {{"notaId", str(n, "id")},
                                                  {"noNota", str(n, "noNota")},
                                                  {"supplierId", str(n, "supplierId")},
                                                  {"supplierName", str(n, "supplierName")},
                                                  {"totalNilai", num(n, "totalNilaiReflas")},
                                                  {"reflasCount", n.contains("items") ? n["items"].size() : 0},
                                                  {"userId", w.who.id},
                                                  {"username", w.who.nama}})};
       reflas_of_nota(w, n, out);
       return out;
     }},
    {"POST", "/notas/{}/approve",
     [](const AcceptedWrite& w) {
       const json n = nota_of(w);
       // The step number is the count of approvals in the answered nota: with two entries it is 2,
       // and without a list it is 0.
       const json& steps = n.contains("approvals") && n["approvals"].is_array() ? n["approvals"] : json::array();
       return std::vector<json>{msg("nota:approved", {{"notaId", str(n, "id")},
                                                      {"noNota", str(n, "noNota")},
                                                      {"approvalUrutan", steps.size()},
                                                      {"approvedBy", w.who.id},
                                                      {"approvedAt", str(n, "updatedAt")},
                                                      {"newStatus", str(n, "status")},
                                                      {"approverUsername", w.who.nama},
                                                      {"totalNilai", num(n, "totalNilaiReflas")}})};
     }},
    {"POST", "/notas/{}/reject",
     [](const AcceptedWrite& w) {
       const json n = nota_of(w);
       // catatan is passed on in whatever type the body gave it, and is null when the body has
       // none.
       return std::vector<json>{
           msg("nota:rejected", {{"notaId", str(n, "id")},
                                 {"noNota", str(n, "noNota")},
                                 {"rejectedBy", w.who.id},
                                 {"rejectedAt", str(n, "updatedAt")},
                                 {"catatan", w.body.is_object() ? w.body.value("catatan", json()) : json()},
                                 {"rejectorUsername", w.who.nama}})};
     }},
    {"POST", "/notas/{}/request-revision",
     [](const AcceptedWrite& w) { return std::vector<json>{status_changed(w, nota_of(w))}; }},
    {"POST", "/notas/{}/submit-revision",
     [](const AcceptedWrite& w) { return std::vector<json>{status_changed(w, nota_of(w))}; }},
    {"POST", "/notas/{}/mark-approval-complete",
     [](const AcceptedWrite& w) { return std::vector<json>{status_changed(w, nota_of(w))}; }},
    // Every route that records or verifies a payment tells it alike.
    {"POST", "/notas/{}/pembayaran", payment_added},
    {"POST", "/notas/{}/pembayaran-verify", payment_added},
    {"POST", "/notas/{}/pembayaran/{}/verify", payment_added},
    {"POST", "/notas/{}/verify-offline-payment", payment_added},
    {"POST", "/reflas", [](const AcceptedWrite& w) { return std::vector<json>{reflas_created(w.data, w.who)}; }},
    {"POST", "/berita-acara/{}/rekonsiliasi",
     [](const AcceptedWrite& w) {
       // A whole run is told item by item, then its end; a manual link is told by nobody.
       std::vector<json> out;
       // Only a non-empty "matches" list makes the link manual; a body with "matches": [] is still
       // a whole run.
       const bool manual = w.body.is_object() && w.body.contains("matches") && w.body["matches"].is_array() &&
                           !w.body["matches"].empty();
       if (manual || !w.data.is_object() || !w.data.contains("results") || !w.data["results"].is_array()) return out;
       const std::string ba = str(w.data, "beritaAcaraId");
       const json& results = w.data["results"];
       const std::size_t total = results.size();
       std::size_t at = 0;
       // current_item counts from 1 through ++at. Three results give three progress messages, then
       // the closing one and "ba:reconciled", five in all.
       for (const auto& item : results)
         out.push_back(msg("ba:rekonsiliasi_progress", {{"ba_id", ba},
                                                        {"status", str(item, "status")},
                                                        {"total_items", total},
                                                        {"current_item", ++at},
                                                        {"message", "Memeriksa " + str(item, "noReflas")},
                                                        {"item", item},
                                                        {"result", nullptr}}));
       // A count missing from the answer becomes 0. Both values are used twice below, so the
       // closing progress message and "ba:reconciled" agree.
       const auto matched = w.data.value("matchedCount", std::uint64_t{0});
       const auto unmatched = w.data.value("unmatchedCount", std::uint64_t{0});
       const json result{{"matchedCount", matched},
                         {"unmatchedCount", unmatched},
                         {"statusRekonsiliasi", str(w.data, "statusRekonsiliasi")}};
       // The closing message reverses the pattern of the earlier ones: item is null and result is
       // filled, and current_item equals total_items. An empty result list still gets it, with 0
       // of 0.
       out.push_back(msg("ba:rekonsiliasi_progress", {{"ba_id", ba},
                                                      {"status", "completed"},
                                                      {"total_items", total},
                                                      {"current_item", total},
                                                      {"message", "Rekonsiliasi selesai"},
                                                      {"item", nullptr},
                                                      {"result", result}}));
       // The answer's mill id is looked up for its name; without an id, a lookup or a stored mill
       // the name is left empty and the message still goes out.
       const std::string mill = str(w.data, "millId");
       auto found = w.find && !mill.empty() ? w.find("mills", mill) : std::nullopt;
       out.push_back(msg("ba:reconciled", {{"berita_acara_id", ba},
                                           {"mill_id", mill},
                                           {"mill_name", found ? str(*found, "nama") : std::string()},
                                           {"matched_count", matched},
                                           {"unmatched_count", unmatched},
                                           {"total_items", total},
                                           {"user_id", w.who.id},
                                           {"username", w.who.nama}}));
       return out;
     }},
    {"POST", "/reflas/bulk",
     [](const AcceptedWrite& w) {
       std::vector<json> out;
       // Needs the lookup, because the messages are built from stored records and not from what
       // the client posted.
       if (!w.body.is_object() || !w.body.contains("items") || !w.body["items"].is_array() || !w.find) return out;
       for (const auto& item : w.body["items"]) {
         // The stored delivery of each number the server took.
         const std::string id = str(item, "id");
         // With three items, one lacking an id and one unknown to the store, a single message
         // results.
         if (auto r = id.empty() ? std::nullopt : w.find("reflas", id)) out.push_back(reflas_created(*r, w.who));
       }
       return out;
     }},
    {"PUT", "/reflas/{}",
     [](const AcceptedWrite& w) {
       // An edit is told with what it changed; a new status is told on its own as well.
       std::vector<json> out{msg("reflas:updated", {{"reflasId", str(w.data, "id")},
                                                    {"noReflas", str(w.data, "noReflas")},
                                                    {"changes", w.body.is_object() ? w.body : json()},
                                                    {"userId", w.who.id},
                                                    {"username", w.who.nama}})};
       // An edit that leaves the status alone ends here with one message. With no earlier record
       // the old status reads as empty, so any status in the answer counts as new.
       if (str(w.before, "status") == str(w.data, "status")) return out;
       // notaId is null when the answer has no such field, and an empty changedAt is replaced in
       // messages_after.
       out.push_back(msg("reflas:status_changed", {{"reflasId", str(w.data, "id")},
                                                   {"noReflas", str(w.data, "noReflas")},
                                                   {"oldStatus", str(w.before, "status")},
                                                   {"newStatus", str(w.data, "status")},
                                                   {"notaId", w.data.value("notaId", json())},
                                                   {"changedAt", str(w.data, "updatedAt")}}));
       return out;
     }},
};

}  // namespace

// Any method but GET on a path of exactly three segments under /notas counts: "/notas/abc/approve"
// gives {"notas", "abc"}, while "/notas/abc" and the five-segment payment verify path give nothing
// from this pattern.
std::optional<std::pair<std::string, std::string>> watched_record(std::string_view method, std::string_view path) {
  if (method == "GET") return std::nullopt;
  std::vector<std::string> ids;
  if (matches("/notas/{}/{}", path, &ids)) return std::make_pair(std::string("notas"), ids[0]);
  // A failed match can leave ids behind, and ids[0] below must come from the second pattern.
  ids.clear();
  if (method == "PUT" && matches("/reflas/{}", path, &ids)) return std::make_pair(std::string("reflas"), ids[0]);
  return std::nullopt;
}

// Takes the first row that fits and returns its messages in the order they were made; no fitting
// row gives an empty list.
std::vector<json> messages_after(const AcceptedWrite& w) {
  for (const auto& row : kRows)
    if (row.method == w.method && matches(row.pattern, w.path)) {
      auto out = row.make(w);
      // Only changedAt is completed, and only when it is present and empty; other empty times,
      // such as paidAt, go out as they are.
      for (auto& m : out)
        if (m["data"].contains("changedAt") && m["data"]["changedAt"] == "") m["data"]["changedAt"] = now_utc_seconds();
      return out;
    }
  return {};
}

}  // namespace standin

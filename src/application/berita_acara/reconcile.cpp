// The reconciliation's follow-ups: the item status map of the screen, the manual link of one
// item, the cancellation of a reconciliation and the deletion of a BA.
#include "application/berita_acara/berita_acara.hpp"
#include "application/online/frame.hpp"
#include "application/permissions.hpp"
#include "infrastructure/database/sql_helpers.hpp"
#include "support/clock.hpp"
#include "support/time.hpp"

#include <array>

namespace cvv::application::berita_acara {

namespace {

// Derives the per-item status map from a BA's items and carries out three server-side changes:
// linking one item, cancelling a reconciliation and deleting a BA. Each change checks the right
// first, then the connection, then the ids, and only then sends. Cancelling and deleting also
// adjust the local store, strictly after the server has accepted; a local failure is logged and
// the call still succeeds.
constexpr log::Logger kLinkLog{"LINK_MANUAL"};
constexpr log::Logger kBatalLog{"BATAL-REKONSILIASI"};
constexpr log::Logger kDeleteLog{"DELETE-BA"};

// Keep the size in step with the names: a spare slot would be an empty view, and an empty status
// would then count as reconciled.
constexpr std::array<std::string_view, 7> kReconciledStatuses{"matched",   "mismatch", "not_found", "not_match",
                                                              "not_right", "similar",  "wrong_date"};

bool reconciled_status(const json::Json& v) {
  // Needed before get_ref, which throws on another type. The comparison is exact, so "Matched" is
  // not recognised.
  if (!v.is_string()) return false;
  const auto& s = v.get_ref<const std::string&>();
  for (auto known : kReconciledStatuses)
    if (s == known) return true;
  return false;
}

// `to[key] = from[src]` when that is text.
void copy_text(json::Json& to, const char* key, const json::Json* from, const char* src) {
  // A null source is allowed, so status_entry can pass `reflas` without testing it each time. When
  // the source has no text, a value already under `key` stays, which the two-step date relies on.
  if (!from) return;
  auto it = from->find(src);
  if (it != from->end() && it->is_string()) to[key] = *it;
}

json::Json status_entry(const json::Json& item) {
  const json::Json* reflas = nullptr;
  // Points into `item` without copying, so it is valid only as long as the item is. Anything but
  // an object is treated as no reflas.
  if (auto r = item.find("reflas"); r != item.end() && r->is_object()) reflas = &*r;
  json::Json entry = json::Json::object();
  // The item is const, so this lookup requires the key to exist; compute_ba_items_status has
  // checked that before calling.
  entry["status"] = item["statusMatch"];
  if (reflas)
    if (auto n = reflas->find("netto"); n != reflas->end() && n->is_number()) entry["nettoSistem"] = n->get<double>();
  copy_text(entry, "reflasId", &item, "reflasId");
  if (reflas)
    if (auto sup = reflas->find("supplier"); sup != reflas->end() && sup->is_object())
      copy_text(entry, "reflasSupplierNama", &*sup, "nama");
  copy_text(entry, "reflasTanggal", &item, "tanggalTimbang");
  // Overrides the date set just above when the reflas has its own: tanggalTimbang "2024-03-01"
  // with tanggalReflas "2024-03-02" gives "2024-03-02", and without the latter the first remains.
  copy_text(entry, "reflasTanggal", reflas, "tanggalReflas");
  copy_text(entry, "reflasNoReflas", reflas, "noReflas");
  copy_text(entry, "reflasPtId", reflas, "ptId");
  copy_text(entry, "reflasPtNama", reflas, "ptNama");
  copy_text(entry, "reflasMillId", reflas, "millId");
  copy_text(entry, "reflasMillKode", reflas, "millKode");
  copy_text(entry, "reflasMillNama", reflas, "millNama");
  // Starts as null and the key is written regardless, so this field is present in each entry,
  // unlike the text fields, which are left out when missing.
  json::Json previous;
  if (reflas)
    if (auto p = reflas->find("noReflasPrevious"); p != reflas->end()) previous = *p;
  entry["reflasNoReflasPrevious"] = std::move(previous);
  return entry;
}

}  // namespace

void compute_ba_items_status(json::Json& ba) {
  if (!ba.is_object()) return;
  auto items = ba.find("items");
  // Without an items array the BA is left untouched. With one, baItemsStatus is replaced, by {} if
  // no item qualifies.
  if (items == ba.end() || !items->is_array()) return;
  json::Json map = json::Json::object();
  for (const auto& item : *items) {
    if (!item.is_object()) continue;
    auto status = item.find("statusMatch");
    if (status == item.end() || !reconciled_status(*status)) continue;
    json::Json entry = status_entry(item);
    // The same entry is stored under two keys: an item with id "i1" and noReflas "R7" can be found
    // by either. This one is a copy because the second insertion moves the entry away. If two
    // items share a noReflas, the later one takes that key.
    if (auto id = item.find("id"); id != item.end() && id->is_string()) map[id->get<std::string>()] = entry;
    if (auto no = item.find("noReflas");
        no != item.end() && no->is_string() && !no->get_ref<const std::string&>().empty())
      map[no->get<std::string>()] = std::move(entry);
  }
  // Assigned after the loop, so the BA gains no key while its items are being walked.
  ba["baItemsStatus"] = std::move(map);
}

json::Json manual_link_body(const ManualLink& link) {
  json::Json match{{"itemId", link.baItemId}, {"reflasId", link.reflasId}, {"statusMatch", "matched"}};
  // Sent only when true; an absent flag and a false one give the same body.
  if (link.updateNoReflasToBa.value_or(false)) match["updateNoReflasToBA"] = true;
  return {{"matches", json::Json::array({std::move(match)})}};
}

Result<json::Json> link_manual_ba_item(Services& services, const ManualLink& link) {
  const ServerLink server = services.server();
  if (auto refused = online::missing_right(services, server, permissions::kBaReconcile))
    return fail(std::move(*refused));
  if (auto stop = online::offline_refusal(
          server, "Link manual memerlukan koneksi internet. Pastikan Anda terhubung ke internet."))
    return fail(std::move(*stop));
  // All three ids are checked before any of them is logged or placed in the path.
  if (auto bad = online::bad_id("berita_acaras", link.baId)) return fail(std::move(*bad));
  if (auto bad = online::bad_id("berita_acara_items", link.baItemId)) return fail(std::move(*bad));
  if (auto bad = online::bad_id("reflas", link.reflasId)) return fail(std::move(*bad));
  const bool correct = link.updateNoReflasToBa.value_or(false);
  kLinkLog.err("Linking BA item {} to reflas {}, updateNoReflasToBA={}", online::shown(link.baItemId),
               online::shown(link.reflasId), correct);
  const json::Json body = manual_link_body(link);
  // The same address that rekonsiliasi_ba posts to: there an empty "matches" list starts the
  // reconciliation, here the list carries the one pair chosen by hand.
  auto sent =
      online::send(server, online::Method::Post, online::record_path("/berita-acara", link.baId, "/rekonsiliasi"),
                   &body, {"", "", "API link manual gagal: "});
  if (!sent) return fail(std::move(sent.error()));
  // Covers both an absent payload and a JSON null, so the dereference at the end has a value.
  if (!*sent || (*sent)->is_null()) return fail(Error::refused("API tidak mengembalikan data"));
  kLinkLog.err("BA item linked successfully.");
  return std::move(**sent);
}

Result<json::Json> batal_rekonsiliasi_ba(Services& services, const std::string& ba_id) {
  const ServerLink server = services.server();
  if (auto refused = online::missing_right(services, server, permissions::kBaReconcile))
    return fail(std::move(*refused));
  if (auto stop = online::offline_refusal(server, "Batalkan rekonsiliasi memerlukan koneksi internet."))
    return fail(std::move(*stop));
  if (auto bad = online::bad_id("berita_acaras", ba_id)) return fail(std::move(*bad));
  const json::Json body = json::Json::object();
  auto sent =
      online::send(server, online::Method::Post, online::record_path("/berita-acara", ba_id, "/batal-rekonsiliasi"),
                   &body, {"", "", "Batalkan rekonsiliasi gagal: "});
  if (!sent) return fail(std::move(sent.error()));
  // Returning here also skips the local release: without a payload the local rows stay as they
  // are.
  if (!*sent || (*sent)->is_null()) return fail(Error::refused("API tidak mengembalikan data"));
  // The server has released them: the local copy follows, or the next pull mends it.
  if (services.store) {
    // Both updates share one transaction, and a failure is passed out of it, so the BA is not
    // reset while its reflas stay tied to it.
    auto local = db::with_transaction(*services.store, [&](db::Connection& tx) -> Result<void> {
      if (auto r = db::db_execute_helper(tx, "UPDATE berita_acaras SET status_rekonsiliasi = 'belum' WHERE id = ?",
                                         {json::Json(ba_id)});
          !r)
        return fail(std::move(r.error()));
      // Selects by the very column it clears: with three reflas on this BA all three are released,
      // and those of another BA are not touched.
      if (auto r = db::db_execute_helper(tx,
                                         "UPDATE reflas SET is_rekonsiliasi = 0, berita_acara_id = NULL, "
                                         "tanggal_rekonsiliasi = NULL WHERE berita_acara_id = ?",
                                         {json::Json(ba_id)});
          !r)
        return fail(std::move(r.error()));
      return {};
    });
    if (!local) kBatalLog.err("⚠️ Local copy not released: {}", local.error());
  }
  kBatalLog.err("BA {} released", online::shown(ba_id));
  return std::move(**sent);
}

Result<json::Json> delete_berita_acara(Services& services, const std::string& ba_id) {
  const ServerLink server = services.server();
  if (auto refused = online::missing_right(services, server, permissions::kBaReconcile))
    return fail(std::move(*refused));
  if (auto stop = online::offline_refusal(server, "Hapus BA memerlukan koneksi internet."))
    return fail(std::move(*stop));
  if (auto bad = online::bad_id("berita_acaras", ba_id)) return fail(std::move(*bad));
  auto sent = online::send(server, online::Method::Delete, online::record_path("/berita-acara", ba_id), nullptr,
                           {"", "", "Hapus BA gagal: "});
  // Only a failed request stops the deletion. The payload is not inspected, so an empty reply
  // counts as success and the answer is built here.
  if (!sent) return fail(std::move(sent.error()));
  if (services.store) {
    const std::string when = time::rfc3339(cvv::clock().now());
    // The local row is kept and only marked, with this machine's clock as the time. A single
    // statement needs no transaction of its own.
    auto marked = db::db_execute_helper(*services.store, "UPDATE berita_acaras SET deleted_at = ? WHERE id = ?",
                                        {json::Json(when), json::Json(ba_id)});
    if (!marked) kDeleteLog.err("⚠️ Local row not marked deleted: {}", marked.error());
  }
  kDeleteLog.err("BA {} deleted", online::shown(ba_id));
  return json::Json{{"success", true}};
}

}  // namespace cvv::application::berita_acara

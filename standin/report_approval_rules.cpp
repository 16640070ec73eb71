/*
 * Answers three routes that show, set and take back the check mark on a report. Each handler turns
 * its request into a `ReportRef`, stops at the first refusal, then looks up the record under the
 * id made from the reference while holding `m_`. A withdrawn mark stays stored with `deletedAt`
 * set, so each handler asks `approval_live` instead of only testing whether a record was found.
 * Approving again writes over the withdrawn record, because the id is the same.
 */
#include "report_approval_rules.hpp"

#include "body.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

using nlohmann::json;

namespace {

// Must equal a path in the resource table of resources.cpp: `write_all` throws
// `std::invalid_argument` for a name it does not find there.
constexpr const char* kApprovals = "reports/approval";
constexpr const char* kApproveRight = "report:approve";
constexpr std::array<std::string_view, 2> kReportKinds{"harian", "produksi"};
constexpr std::size_t kMaxReferensi = 100;
// The refusal text in `approve` spells this limit out, so the two change together.
constexpr std::size_t kMaxCatatan = 500;

// Which report a request names; `fault` holds the refusal when it names none.
struct ReportRef {
  // `referensi` may be empty; the id then ends in "|", as in "harian|yyyy-MM-dd|".
  std::string jenis, tanggal, referensi;
  std::optional<Answer> fault;

  // The record's id: kind, day and reference never contain a "|" once checked.
  std::string id() const { return jenis + "|" + tanggal + "|" + referensi; }
};

bool known_kind(const std::string& jenis) {
  for (auto k : kReportKinds)
    if (k == jenis) return true;
  return false;
}

// Checks kind, day and reference in that order and keeps the first refusal. Callers must test
// `fault` before they use `id()`. Kind and day cannot hold a "|" once they pass their checks, so
// only the reference is searched for one.
ReportRef report_ref(const json& in) {
  ReportRef r{text(in, "jenisLaporan"), text(in, "tanggalLaporan"), text(in, "referensiId"), std::nullopt};
  if (!known_kind(r.jenis)) {
    r.fault = bad("jenisLaporan harus harian atau produksi");
  } else if (!valid_date(r.tanggal)) {
    r.fault = bad("tanggalLaporan harus berformat yyyy-MM-dd");
  } else if (!null_or_text(in, "referensiId") || code_points(r.referensi) > kMaxReferensi ||
             r.referensi.find('|') != std::string::npos) {
    r.fault = bad("referensiId tidak valid");
  }
  return r;
}

// Turns the query into the same shape as a POST body, so `report_ref` applies one set of checks to
// both.
json approval_query(std::string_view query) {
  json o = json::object();
  for (const auto& [k, v] : query_options(query)) o[k] = v;
  return o;
}

// `Records::find` also returns deleted records, so a found record is live only while `deletedAt`
// is null or absent.
bool approval_live(const std::optional<json>& rec) { return rec && rec->value("deletedAt", json()).is_null(); }

// The record as the client reads it: who checked the report, when, and the note.
json approval_shown(const json& rec) {
  return {{"jenisLaporan", rec.value("jenisLaporan", json())},
          {"tanggalLaporan", rec.value("tanggalLaporan", json())},
          {"referensiId", rec.value("referensiId", json())},
          {"approvedBy", rec.value("approvedBy", json())},
          {"approvedByNama", rec.value("approvedByNama", json())},
          {"approvedAt", rec.value("approvedAt", json())},
          {"catatan", rec.value("catatan", json())}};
}

}  // namespace

// The handlers capture `this`, so this object must outlive the rows it returns.
std::vector<Route> ReportApprovalRoutes::routes() {
  auto status = [this](const Request& q) {
    const ReportRef r = report_ref(approval_query(q.query));
    if (r.fault) return *r.fault;
    std::lock_guard l(m_);
    auto rec = rest_.find(kApprovals, r.id());
    // A report without a live mark is a normal answer, 200 with null, not a refusal. `Answer` is
    // spelled out because a lambda's return type cannot be deduced from a bare braced list.
    return Answer{200, ok_envelope(approval_live(rec) ? approval_shown(*rec) : json())};
  };
  auto approve = [this](const Request& q) {
    const auto body = object_body(q.body);
    if (!body) return bad("Body harus berupa objek JSON");
    const ReportRef r = report_ref(*body);
    if (r.fault) return *r.fault;
    if (!null_or_text(*body, "catatan") || code_points(text(*body, "catatan")) > kMaxCatatan)
      return bad("Catatan maksimal 500 karakter");
    // `Records` locks only within each call. Without `m_` held from the lookup to the write, two
    // requests could both find no mark and both answer 201.
    std::lock_guard l(m_);
    if (approval_live(rest_.find(kApprovals, r.id()))) return conflict("Laporan sudah ditandai dicek");
    // Taken once, because `now_stamp` returns a later value on each call and `approvedAt` should
    // equal the creation time.
    const std::string now = now_stamp(), catatan = text(*body, "catatan");
    json rec = created({{"id", r.id()},
                        {"jenisLaporan", r.jenis},
                        {"tanggalLaporan", r.tanggal},
                        {"referensiId", r.referensi.empty() ? json() : json(r.referensi)},
                        {"approvedBy", q.who.id},
                        {"approvedByNama", q.who.nama},
                        {"approvedAt", now},
                        {"catatan", catatan.empty() ? json() : json(catatan)},
                        {"deletedAt", nullptr}},
                       q.who, now);
    rest_.write_all({{kApprovals, rec}});
    return Answer{201, ok_envelope(approval_shown(rec))};
  };
  auto unapprove = [this](const Request& q) {
    const auto body = object_body(q.body);
    if (!body) return bad("Body harus berupa objek JSON");
    const ReportRef r = report_ref(*body);
    if (r.fault) return *r.fault;
    std::lock_guard l(m_);
    auto rec = rest_.find(kApprovals, r.id());
    if (!approval_live(rec)) return missing("Approval laporan tidak ditemukan");
    const std::string now = now_stamp();
    // Only marks the stored record, so who approved it and the note stay in it. A second
    // withdrawal then finds no live mark and is answered as missing.
    stamp(*rec, q.who, now);
    (*rec)["deletedAt"] = now;
    rest_.write_all({{kApprovals, *rec}});
    return Answer{200, ok_envelope(nullptr)};
  };
  const Handler not_allowed = refused(method_not_allowed());
  return {{"GET", "/reports/approval-status", "", status},          {"*", "/reports/approval-status", "", not_allowed},
          {"POST", "/reports/approve", kApproveRight, approve},     {"*", "/reports/approve", "", not_allowed},
          {"POST", "/reports/unapprove", kApproveRight, unapprove}, {"*", "/reports/unapprove", "", not_allowed}};
}

}  // namespace standin

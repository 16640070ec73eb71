/*
 * Marks deliveries as paid out of a company's manual payments for one year, and puts those
 * payments and ticks into a yearly report. A tick request is checked in full, its deliveries and
 * the payments are both ordered oldest first, and each bill is drawn from the payments in that
 * order. The result is one tick record whose "pemakaian" list says which payment paid how much of
 * which delivery. No balance is stored on a payment: what is left is worked out again from the
 * tick records, so ticking and reporting both depend on them. A demo payment and an open delivery
 * are seeded at the end.
 */
#include "ceklist_rules.hpp"

#include "body.hpp"
#include "mill_payment_rules.hpp"
#include "resources.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

namespace standin {

using nlohmann::json;

namespace {

// Bounds the work of one request, since each id costs at least one load from the book. A list of
// 1000 passes, 1001 is refused before any delivery is read.
constexpr std::size_t kMaxTicked = 1000;

// Compares just the first four characters, so a plain day and a full timestamp both work:
// "2025-03-01T05:00:00" matches 2025.
bool ceklist_same_year(const json& rec, const char* key, long long tahun) {
  return text(rec, key).substr(0, 4) == std::to_string(tahun);
}

// The company's manual payments of the year, oldest first, each with what is left of it.
struct ManualMoney {
  // Matches "pembayaranId" in the ticks' "pemakaian" entries; that link is how earlier use is
  // found again.
  std::string id;
  // Starts as the payment's full amount and goes down with each recorded use. Nothing here stops
  // it at 0, so readers clamp it with max(0, left).
  double left = 0;
};
// Rebuilds the balances from scratch: first each payment at its full amount, then minus the uses
// in the ticks of the same company and year. A payment of 1,000,000 with uses of 700,000 and
// 100,000 comes back with 200,000 left. Spent payments stay in the list, so callers must skip
// them.
std::vector<ManualMoney> ceklist_money_left(Book& book, const std::string& pt_id, long long tahun) {
  std::vector<json> paid;
  for (auto& p : book.all(kManualPayments))
    if (text(p, "ptId") == pt_id && ceklist_same_year(p, "tanggal", tahun)) paid.push_back(std::move(p));
  // The order decides which money is spent first. The id breaks ties between payments of one day,
  // so the same records give the same split each time.
  std::stable_sort(paid.begin(), paid.end(), [](const json& a, const json& b) {
    return text(a, "tanggal") != text(b, "tanggal") ? text(a, "tanggal") < text(b, "tanggal")
                                                    : text(a, "id") < text(b, "id");
  });
  std::vector<ManualMoney> out;
  for (const auto& p : paid) out.push_back({text(p, "id"), number(p, "jumlah")});
  for (const auto& t : book.all(kCeklistResource)) {
    auto uses = t.find("pemakaian");
    if (text(t, "ptId") != pt_id || number(t, "tahun") != static_cast<double>(tahun) || uses == t.end() ||
        !uses->is_array())
      continue;
    for (const auto& use : *uses)
      for (auto& m : out)
        if (m.id == text(use, "pembayaranId")) m.left -= number(use, "jumlah");
  }
  return out;
}

}  // namespace

// Sums the whole amount of each tick, where ceklist_money_left goes through the single uses to get
// a balance per payment. The report needs just this one figure for the year.
double ceklist_used(Book& book, const std::string& pt_id, long long tahun) {
  double used = 0;
  for (const auto& t : book.all(kCeklistResource))
    if (text(t, "ptId") == pt_id && number(t, "tahun") == static_cast<double>(tahun)) used += number(t, "jumlah");
  return used;
}

// Works in three stages: check the request and each delivery, compare the bills with the money
// left, then build the changes and write them. The single commit comes last, so a refusal at any
// earlier point leaves the records as they were.
Answer ceklist_pembayaran_mill(Book& book, const std::string& body_text, const Actor& who, const std::string& now) {
  auto body = object_body(body_text, Empty::Refused);
  if (!body) return bad("Data harus berupa objek");
  const std::string pt_id = text(*body, "ptId"), tanggal = text(*body, "tanggalVerifikasi");
  if (pt_id.empty()) return bad("ptId wajib diisi");
  if (!valid_date(tanggal)) return bad("tanggalVerifikasi wajib (yyyy-MM-dd)");
  // The body is not const, so a missing key yields null here and fails the integer check below.
  // The year picks which payments may be spent.
  const json& tahun_v = (*body)["tahun"];
  if (!tahun_v.is_number_integer() || tahun_v.get<long long>() < 2000 || tahun_v.get<long long>() > 2999)
    return bad("tahun tidak valid");
  const long long tahun = tahun_v.get<long long>();
  const json& ids = (*body)["reflasIds"];
  if (!ids.is_array() || ids.empty()) return bad("Pilih minimal satu reflas");
  if (ids.size() > kMaxTicked) return bad(fmt::format("Maksimal {} reflas sekali ceklis", kMaxTicked));
  if (!book.load("perusahaan", pt_id)) return missing("PT tidak ditemukan");

  std::set<std::string> seen;
  std::vector<json> chosen;
  for (const auto& v : ids) {
    if (!v.is_string() || v.get<std::string>().empty() || v.get<std::string>().size() > 100)
      return bad("reflasIds harus berisi id reflas");
    const std::string id = v.get<std::string>();
    // A repeated id would bill the same delivery twice and spend money for it twice, so the whole
    // request is refused.
    if (!seen.insert(id).second) return bad("Reflas dipilih dua kali");
    auto r = book.load("reflas", id);
    if (!r) return missing("Reflas tidak ditemukan");
    // The company a delivery belongs to is its own, else its mill's (as the list tells it).
    bool of_company = text(*r, "ptId") == pt_id;
    // The mill is consulted just when the delivery names no company itself; a delivery with
    // another company's id is refused without looking at its mill.
    if (!of_company && text(*r, "ptId").empty())
      if (auto mill = book.load("mills", text(*r, "millId"))) of_company = text(*mill, "ptId") == pt_id;
    if (!of_company) return conflict(fmt::format("Reflas {} bukan milik PT ini", text(*r, "noReflas")));
    // Deliveries in a berita acara are kept out here, and add_manual_checklist leaves them out of
    // its "Tanpa BA" rows by the same test. The two conditions need to stay alike.
    if (!text(*r, "beritaAcaraId").empty() || truth(*r, "isRekonsiliasi"))
      return conflict(fmt::format("Reflas {} sudah masuk berita acara", text(*r, "noReflas")));
    if (truth(*r, "paidByMill")) return conflict(fmt::format("Reflas {} sudah ditandai dibayar", text(*r, "noReflas")));
    chosen.push_back(std::move(*r));
  }
  // Oldest deliveries first, so the oldest money pays them.
  std::stable_sort(chosen.begin(), chosen.end(), [](const json& a, const json& b) {
    return text(a, "tanggalReflas") != text(b, "tanggalReflas") ? text(a, "tanggalReflas") < text(b, "tanggalReflas")
                                                                : text(a, "noReflas") < text(b, "noReflas");
  });

  // Balances of 0 or less add nothing to the sum, so one overdrawn payment does not reduce what
  // the others can still pay.
  auto money = ceklist_money_left(book, pt_id, tahun);
  double sisa = 0;
  for (const auto& m : money) sisa += std::max(0.0, m.left);
  const auto all_bills = reflas_bills(book);
  long long total = 0;
  // Runs parallel to chosen, and the payment loop reads both by the same index, so it has to be
  // filled after the sort. A delivery without a bill counts as 0.
  std::vector<long long> bills;
  for (const auto& r : chosen) {
    auto b = all_bills.find(text(r, "id"));
    bills.push_back(b == all_bills.end() ? 0 : b->second.total());
    total += bills.back();
  }
  // All or nothing: the selection must fit as a whole, and a total equal to the money left is
  // accepted. This is what lets the loop below assume that the payments cover the bills.
  if (static_cast<double>(total) > sisa)
    return conflict(fmt::format("Total tagihan terpilih ({}) melebihi sisa uang untuk ceklis ({})",
                                rupiah(static_cast<double>(total)), rupiah(sisa)));

  // Each delivery is paid from the oldest payment that still holds money.
  json pemakaian = json::array(), reflas_list = json::array();
  std::vector<std::pair<std::string, json>> writes;
  // Kept outside the loop so that each delivery goes on from the payment where the previous one
  // stopped.
  std::size_t at = 0;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    long long owed = bills[i];
    json parts = json::array();
    // With payments of 1,000,000 and 500,000 and bills of 700,000 and 600,000, the first bill
    // takes 700,000 from the first payment. The second takes the remaining 300,000 there and
    // 300,000 from the next, which keeps 200,000. Each pass either clears the bill or moves to the
    // next payment, so the loop ends.
    while (owed > 0 && at < money.size()) {
      const double take = std::min(static_cast<double>(owed), std::max(0.0, money[at].left));
      if (take > 0) {
        parts.push_back({{"pembayaranId", money[at].id}, {"jumlah", take}});
        money[at].left -= take;
        owed -= static_cast<long long>(take);
      }
      if (money[at].left <= 0) ++at;
    }
    for (auto& p : parts) {
      // The delivery's number is stored beside its id so that the report can list it from the tick
      // alone, without loading the delivery.
      p["reflasId"] = text(chosen[i], "id");
      p["noReflas"] = chosen[i].value("noReflas", json());
      pemakaian.push_back(std::move(p));
    }
    reflas_list.push_back(text(chosen[i], "id"));
    // Changes a copy, which joins the same batch as the tick record. The flag and the tick belong
    // together: the flag blocks a second tick, the tick holds the money spent.
    json r = chosen[i];
    r["paidByMill"] = true;
    r["tanggalPaidByMill"] = tanggal;
    stamp(r, who, now);
    writes.emplace_back("reflas", std::move(r));
  }
  json tick = created(json::object(), who, now);
  tick["id"] = new_uuid();
  tick["ptId"] = pt_id;
  tick["tahun"] = tahun;
  tick["tanggal"] = tanggal;
  tick["reflasIds"] = std::move(reflas_list);
  // ceklist_used adds up this field, while the balances per payment come from "pemakaian" below.
  tick["jumlah"] = total;
  tick["pemakaian"] = std::move(pemakaian);
  writes.emplace_back(std::string(kCeklistResource), std::move(tick));
  book.commit(writes);
  return {200, ok_envelope({{"updated", static_cast<long long>(chosen.size())}})};
}

// Changes the report in place and adds to what it already holds, so a second call on the same
// report would repeat the payments and rows. The from and to days narrow just the monthly rows;
// the money totals and the payment history cover the whole year.
void add_manual_checklist(Book& book, json& report, const std::string& pt_id, long long tahun,
                          const std::optional<std::string>& from, const std::optional<std::string>& to) {
  const std::string year = std::to_string(tahun);
  std::vector<json> paid;
  for (auto& p : book.all(kManualPayments))
    if (text(p, "ptId") == pt_id && text(p, "tanggal").substr(0, 4) == year) paid.push_back(std::move(p));
  std::stable_sort(paid.begin(), paid.end(),
                   [](const json& a, const json& b) { return text(a, "tanggal") < text(b, "tanggal"); });
  double masuk = 0;
  for (const auto& p : paid) masuk += number(p, "jumlah");
  const double used = ceklist_used(book, pt_id, tahun);
  report["totalPembayaranManual"] = masuk;
  report["totalSudahDialokasi"] = used;
  report["sisaUangUntukCeklis"] = std::max(0.0, masuk - used);

  // The deliveries each manual payment paid through the ticks.
  std::map<std::string, std::vector<std::string>> paid_for;
  for (const auto& t : book.all(kCeklistResource)) {
    auto uses = t.find("pemakaian");
    if (text(t, "ptId") != pt_id || number(t, "tahun") != static_cast<double>(tahun) || uses == t.end() ||
        !uses->is_array())
      continue;
    for (const auto& use : *uses) {
      // A payment can meet the same delivery number more than once across ticks, so a number is
      // added only if it is not listed yet. Payments that no tick used end up with an empty list.
      auto& list = paid_for[text(use, "pembayaranId")];
      const std::string no = text(use, "noReflas");
      if (std::find(list.begin(), list.end(), no) == list.end()) list.push_back(no);
    }
  }
  json& history = report["historyPembayaran"];
  if (!history.is_array()) history = json::array();
  for (const auto& p : paid) {
    json numbers = json::array();
    for (const auto& no : paid_for[text(p, "id")]) numbers.push_back(no);
    history.push_back({{"id", text(p, "id")},
                       {"tanggal", text(p, "tanggal").substr(0, 10)},
                       {"jumlah", number(p, "jumlah")},
                       {"buktiFile", p.value("buktiFile", json())},
                       {"reflasNoReflas", std::move(numbers)},
                       {"reflasDetail", json::array()}});
  }
  // Manual payments were appended after the entries already present, so the merged list is sorted
  // again; entries with equal dates keep the earlier ones first.
  std::stable_sort(history.begin(), history.end(),
                   [](const json& a, const json& b) { return text(a, "tanggal") < text(b, "tanggal"); });

  // Per month, the company's deliveries outside any BA as one row.
  struct Tanpa {
    // The first four and lunas are money, sudah and total are counts of deliveries. lunas sums the
    // bills of the deliveries marked paid, sudah counts them.
    long long dpp = 0, ppn = 0, pph = 0, jumlah = 0, lunas = 0, sudah = 0, total = 0;
  };
  std::map<int, Tanpa> per_month;
  const auto bills = reflas_bills(book);
  // If the listing does not answer 200 with an array, no monthly rows are added; the totals and
  // history set above remain.
  auto listed =
      book.list("reflas", "ptId=" + pct_encode(pt_id) + "&tanggalFrom=" + year + "-01-01&tanggalTo=" + year + "-12-31");
  if (listed.status == 200 && listed.body["data"].is_array())
    for (const auto& r : listed.body["data"]) {
      const std::string day = text(r, "tanggalReflas").substr(0, 10);
      if (!text(r, "beritaAcaraId").empty() || truth(r, "isRekonsiliasi") || day.size() != 10) continue;
      // Days as yyyy-MM-dd sort as text in calendar order, so plain string comparison works. Both
      // ends are included, and an absent end sets no limit.
      if ((from && day < *from) || (to && day > *to)) continue;
      auto b = bills.find(text(r, "id"));
      if (b == bills.end()) continue;
      Tanpa& m = per_month[std::stoi(day.substr(5, 2))];
      m.dpp += b->second.dpp;
      m.ppn += b->second.ppn;
      m.pph += b->second.pph;
      m.jumlah += b->second.total();
      ++m.total;
      if (truth(r, "paidByMill")) {
        ++m.sudah;
        m.lunas += b->second.total();
      }
    }
  json& months = report["months"];
  if (!months.is_array()) months = json::array();
  for (const auto& [bulan, t] : per_month) {
    if (bulan < 1 || bulan > 12) continue;
    json* month = nullptr;
    for (auto& m : months)
      if (number(m, "bulan") == bulan) month = &m;
    // The pointer is set again after the push, because growing the array can move its elements. A
    // new month starts with zero totals so that the additions below work the same for new and
    // existing months.
    if (!month) {
      months.push_back({{"bulan", bulan},
                        {"bulanNama", kBulanNama[static_cast<std::size_t>(bulan - 1)]},
                        {"rows", json::array()},
                        {"totalDpp", 0},
                        {"totalDppBayangan", 0},
                        {"totalPpn", 0},
                        {"totalPph", 0},
                        {"totalJumlah", 0},
                        {"totalCeklisSudah", 0},
                        {"totalCeklisReflas", 0},
                        {"totalSelisih", 0}});
      month = &months.back();
    }
    json& rows = (*month)["rows"];
    // The number continues after the rows already there: with two rows present, this one gets 3.
    // For three deliveries billed 3,000,000 in all, one of them paid at 1,000,000, the row shows 1
    // of 3 ticked and a selisih of 2,000,000.
    rows.push_back({{"no", static_cast<long long>(rows.size()) + 1},
                    {"periode", "Tanpa BA"},
                    {"dpp", t.dpp},
                    {"dppBayangan", t.dpp},
                    {"ppn", t.ppn},
                    {"pph", t.pph},
                    {"jumlah", t.jumlah},
                    {"penyesuaian", 0},
                    {"ceklisSudah", t.sudah},
                    {"ceklisTotal", t.total},
                    {"selisih", t.jumlah - t.lunas}});
    // Adds to the month's existing total instead of replacing it: 1,000,000 already there plus
    // 200,000 from this row gives 1,200,000.
    auto add = [&](const char* key, double v) { (*month)[key] = number(*month, key) + v; };
    add("totalDpp", static_cast<double>(t.dpp));
    add("totalDppBayangan", static_cast<double>(t.dpp));
    add("totalPpn", static_cast<double>(t.ppn));
    add("totalPph", static_cast<double>(t.pph));
    add("totalJumlah", static_cast<double>(t.jumlah));
    add("totalCeklisSudah", static_cast<double>(t.sudah));
    add("totalCeklisReflas", static_cast<double>(t.total));
    add("totalSelisih", static_cast<double>(t.jumlah - t.lunas));
  }
  // Months created above were appended at the end, so calendar order is restored here.
  std::stable_sort(months.begin(), months.end(),
                   [](const json& a, const json& b) { return number(a, "bulan") < number(b, "bulan"); });
}

// Both records are dated the first of the current month, so they fall in the same year and the
// payment can be used for the delivery. The delivery has no berita acara and is not marked paid,
// which leaves it open for ticking.
void seed_demo_ceklist(Records& records) {
  const std::string pt = "5b0c2f9e-1d3a-4c7e-9a41-0f6d2e8b7a01", mill = "8e4a1c6d-2b7f-4e90-8c13-5a9d0b2f6c11";
  // Keeps the year, month and second dash and adds the day: "2025-03-17" gives "2025-03-01".
  const std::string today = today_local(), first = today.substr(0, 8) + "01";
  auto system = [](json rec) {
    rec["createdBy"] = rec["updatedBy"] = "system";
    rec["createdByNama"] = rec["updatedByNama"] = "System";
    return rec;
  };
  records.seed(std::string(kManualPayments), json::array({system({{"id", "f7a8b9c0-0001-4d2e-8f3a-4b5c6d7e8f01"},
                                                                  {"ptId", pt},
                                                                  {"millId", nullptr},
                                                                  {"tanggal", first},
                                                                  {"jumlah", 2500000},
                                                                  {"keterangan", "Transfer langsung PT tanpa BA"},
                                                                  {"buktiFile", "/uploads/demo-bukti-mill-manual.pdf"},
                                                                  {"createdAt", first + "T05:00:00.000Z"}})}));
  // The figures agree with each other: 2 percent of 612 is about 12, which leaves 600 net, and 600
  // at 1900 gives a nilaiReflas of 1,140,000. Change them together.
  records.seed("reflas", json::array({system({{"id", "9d1e2f3a-4b5c-4d6e-8f70-91a2b3c4d660"},
                                              {"noReflas", "RF-CK-001"},
                                              {"tanggalReflas", first},
                                              {"supplierId", "c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b21"},
                                              {"supplierNama", "Budi Santoso"},
                                              {"millId", mill},
                                              {"millKode", "PKS-SMS"},
                                              {"millNama", "PKS Sungai Mandau"},
                                              {"ptId", pt},
                                              {"ptNama", "PT Sawit Makmur Sejahtera"},
                                              {"jenis", "TBS"},
                                              {"supir", "Joko"},
                                              {"noPolisi", "BM 8123 KA"},
                                              {"bruto", 612},
                                              {"gradingPersen", 2},
                                              {"gradingKg", 12},
                                              {"netto", 600},
                                              {"hargaTbs", 1900},
                                              {"hargaKontrakMill", 2050},
                                              {"nilaiReflas", 600 * 1900},
                                              {"status", "dalam_nota"},
                                              {"isRekonsiliasi", false},
                                              {"paidByMill", false},
                                              {"createdAt", first + "T03:00:00.000Z"}})}));
}

}  // namespace standin

#include "ceklist_rules.hpp"

#include "body.hpp"
#include "produksi_rules.hpp"
#include "resources.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace standin {

using nlohmann::json;

namespace {

constexpr std::string_view kManualPayments = "berita-acaras/pembayaran-manual";
constexpr std::size_t kMaxTicked = 1000;

bool ceklist_same_year(const json& rec, const char* key, long long tahun) {
  return text(rec, key).substr(0, 4) == std::to_string(tahun);
}

// The company's manual payments of the year, oldest first, each with what is left of it.
struct ManualMoney {
  std::string id;
  double left = 0;
};
std::vector<ManualMoney> ceklist_money_left(Book& book, const std::string& pt_id, long long tahun) {
  std::vector<json> paid;
  for (auto& p : book.all(kManualPayments))
    if (text(p, "ptId") == pt_id && ceklist_same_year(p, "tanggal", tahun)) paid.push_back(std::move(p));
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

double ceklist_used(Book& book, const std::string& pt_id, long long tahun) {
  double used = 0;
  for (const auto& t : book.all(kCeklistResource))
    if (text(t, "ptId") == pt_id && number(t, "tahun") == static_cast<double>(tahun)) used += number(t, "jumlah");
  return used;
}

Answer ceklist_pembayaran_mill(Book& book, const std::string& body_text, const Actor& who, const std::string& now) {
  auto body = object_body(body_text, Empty::Refused);
  if (!body) return bad("Data harus berupa objek");
  const std::string pt_id = text(*body, "ptId"), tanggal = text(*body, "tanggalVerifikasi");
  if (pt_id.empty()) return bad("ptId wajib diisi");
  if (!valid_date(tanggal)) return bad("tanggalVerifikasi wajib (yyyy-MM-dd)");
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
    if (!seen.insert(id).second) return bad("Reflas dipilih dua kali");
    auto r = book.load("reflas", id);
    if (!r) return missing("Reflas tidak ditemukan");
    // The company a delivery belongs to is its own, else its mill's (as the list tells it).
    bool of_company = text(*r, "ptId") == pt_id;
    if (!of_company && text(*r, "ptId").empty())
      if (auto mill = book.load("mills", text(*r, "millId"))) of_company = text(*mill, "ptId") == pt_id;
    if (!of_company) return conflict(fmt::format("Reflas {} bukan milik PT ini", text(*r, "noReflas")));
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

  auto money = ceklist_money_left(book, pt_id, tahun);
  double sisa = 0;
  for (const auto& m : money) sisa += std::max(0.0, m.left);
  long long total = 0;
  std::vector<long long> bills;
  for (const auto& r : chosen) {
    bills.push_back(delivery_bill(book, r, std::nullopt).total);
    total += bills.back();
  }
  if (static_cast<double>(total) > sisa)
    return conflict(fmt::format("Total tagihan terpilih ({}) melebihi sisa uang untuk ceklis ({})",
                                rupiah(static_cast<double>(total)), rupiah(sisa)));

  // Each delivery is paid from the oldest payment that still holds money.
  json pemakaian = json::array(), reflas_list = json::array();
  std::vector<std::pair<std::string, json>> writes;
  std::size_t at = 0;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    long long owed = bills[i];
    json parts = json::array();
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
      p["reflasId"] = text(chosen[i], "id");
      p["noReflas"] = chosen[i].value("noReflas", json());
      pemakaian.push_back(std::move(p));
    }
    reflas_list.push_back(text(chosen[i], "id"));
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
  tick["jumlah"] = total;
  tick["pemakaian"] = std::move(pemakaian);
  writes.emplace_back(std::string(kCeklistResource), std::move(tick));
  book.commit(writes);
  return {200, ok_envelope({{"updated", static_cast<long long>(chosen.size())}})};
}

}  // namespace standin

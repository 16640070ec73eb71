// The small business the demo starts with: two companies, their three mills, four suppliers
// (one with default incentives, each with a bank account), a few months of prices per mill and
// the deduction types.
#include "berita_acara_rules.hpp"
#include "body.hpp"
#include "ceklist_rules.hpp"
#include "mill_payment_rules.hpp"
#include "pajak_rules.hpp"
#include "resources.hpp"
#include "salah_bayar_actions.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace standin {

namespace {

// Takes the record by value so a braced literal can be passed straight in and returned finished.
// The four author fields are set last and replace any the literal already had.
nlohmann::json by_system(nlohmann::json rec) {
  rec["createdBy"] = rec["updatedBy"] = "system";
  rec["createdByNama"] = rec["updatedByNama"] = "System";
  return rec;
}

}  // namespace

// Seeds records whose ids are fixed, so later blocks can refer to earlier ones. Prices and the
// recent deliveries are dated back from today, which keeps the screens filled whenever the demo
// starts; the closed months use fixed 2025 dates. The array `deliveries` is reused by position
// further down, so its order matters. seed_demo_pajak loads some of these records and has to run
// afterwards.
void seed_demo_business(Records& records) {
  using nlohmann::json;
  // seed_demo_pajak repeats the first company's id, the second mill's id and some BA and invoice
  // ids as literals, so a change here has to be made there as well.
  const std::string pt1 = "5b0c2f9e-1d3a-4c7e-9a41-0f6d2e8b7a01", pt2 = "5b0c2f9e-1d3a-4c7e-9a41-0f6d2e8b7a02";
  const std::string m1 = "8e4a1c6d-2b7f-4e90-8c13-5a9d0b2f6c11", m2 = "8e4a1c6d-2b7f-4e90-8c13-5a9d0b2f6c12",
                    m3 = "8e4a1c6d-2b7f-4e90-8c13-5a9d0b2f6c13";
  const std::string s1 = "c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b21";

  records.seed("perusahaan", {by_system({{"id", pt1},
                                         {"nama", "PT Sawit Makmur Sejahtera"},
                                         {"email", "kantor@sawitmakmur.co.id"},
                                         {"alamat", "Jl. Jend. Sudirman No. 45, Pekanbaru"},
                                         {"kontakPic", "Rudi Hartono"},
                                         {"noHp", "081276543210"},
                                         {"isActive", true}}),
                              by_system({{"id", pt2},
                                         {"nama", "PT Agro Lestari Nusantara"},
                                         {"email", "admin@agrolestari.co.id"},
                                         {"alamat", "Jl. Diponegoro No. 12, Dumai"},
                                         {"kontakPic", "Dewi Lestari"},
                                         {"noHp", "082188776655"},
                                         {"isActive", true}})});
  // The first two mills belong to the first company and the third to the second. These links are
  // what lets fix_reflas give the recent deliveries a company.
  records.seed("mills", {by_system({{"id", m1},
                                    {"kode", "PKS-SMS"},
                                    {"nama", "PKS Sungai Mandau"},
                                    {"alamat", "Kec. Sungai Mandau, Siak"},
                                    {"kontakPic", "Agus Salim"},
                                    {"ptId", pt1},
                                    {"isActive", true}}),
                         by_system({{"id", m2},
                                    {"kode", "PKS-KDS"},
                                    {"nama", "PKS Kandis Jaya"},
                                    {"alamat", "Kec. Kandis, Siak"},
                                    {"kontakPic", "Bambang Purnomo"},
                                    {"ptId", pt1},
                                    {"isActive", true}}),
                         by_system({{"id", m3},
                                    {"kode", "PKS-DRI"},
                                    {"nama", "PKS Duri Raya"},
                                    {"alamat", "Kec. Mandau, Bengkalis"},
                                    {"kontakPic", "Yusuf Harahap"},
                                    {"ptId", pt2},
                                    {"isActive", true}})});
  auto supplier = [](std::string id, std::string nama, std::string alamat, std::string hp, std::string bank,
                     std::string rek) {
    // The name fills two fields, the supplier and the holder of the bank account, so it is copied
    // while the other arguments are moved.
    json rec{{"id", std::move(id)},         {"nama", nama},
             {"alamat", std::move(alamat)}, {"noHp", std::move(hp)},
             {"namaBank", std::move(bank)}, {"noRekening", std::move(rek)},
             {"namaRekening", nama},        {"isActive", true},
             {"totalKreditAktif", 0}};
    return by_system(std::move(rec));
  };
  records.seed("suppliers",
               {supplier(s1, "Budi Santoso", "Desa Pinang Sebatang, Siak", "081365478901", "BRI", "053401002345501"),
                supplier("c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b22", "Siti Aminah", "Desa Kandis Kota, Siak",
                         "085271234567", "BNI", "0231456789"),
                supplier("c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b23", "Hendra Gunawan", "Kel. Air Jamban, Mandau",
                         "081299887766", "Mandiri", "1080012345678"),
                supplier("c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b24", "Koperasi Tani Maju", "Desa Bathin Betuah, Mandau",
                         "082170605040", "BRI", "053401009876502")});
  // Two rows for one supplier at one mill, told apart by `insentifTipe`: 25 for TBS and 15 for
  // brondolan. The mill's code and name are copies and must agree with the mill seeded above.
  records.seed("supplier-default-insentif", {by_system({{"id", "f1a2b3c4-d5e6-4f70-8a9b-0c1d2e3f4a31"},
                                                        {"supplierId", s1},
                                                        {"millId", m1},
                                                        {"millKode", "PKS-SMS"},
                                                        {"millNama", "PKS Sungai Mandau"},
                                                        {"insentifTipe", "tbs"},
                                                        {"defaultInsentifHarga", 25}}),
                                             by_system({{"id", "f1a2b3c4-d5e6-4f70-8a9b-0c1d2e3f4a32"},
                                                        {"supplierId", s1},
                                                        {"millId", m1},
                                                        {"millKode", "PKS-SMS"},
                                                        {"millNama", "PKS Sungai Mandau"},
                                                        {"insentifTipe", "brondolan"},
                                                        {"defaultInsentifHarga", 15}})});
  // The parameter `supplier` is the owner's id and hides the lambda of the same name; this lambda
  // captures nothing, so the two do not mix.
  auto account = [](std::string id, const std::string& supplier, std::string bank, std::string rek, std::string nama,
                    bool primary) {
    return by_system({{"id", std::move(id)},
                      {"supplierId", supplier},
                      {"namaBank", std::move(bank)},
                      {"noRekening", std::move(rek)},
                      {"atasNama", std::move(nama)},
                      {"isPrimary", primary},
                      {"isActive", true}});
  };
  // Each supplier's primary account repeats the bank and number on its own record, so a change to
  // one has to be made to both. The first supplier has a second account that is not primary, which
  // gives a choice to show.
  records.seed("supplier-bank-accounts",
               {account("d4e5f6a7-b8c9-4d0e-9f1a-2b3c4d5e6f51", s1, "BRI", "053401002345501", "BUDI SANTOSO", true),
                account("d4e5f6a7-b8c9-4d0e-9f1a-2b3c4d5e6f52", s1, "BCA", "8730112233", "BUDI SANTOSO", false),
                account("d4e5f6a7-b8c9-4d0e-9f1a-2b3c4d5e6f53", "c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b22", "BNI",
                        "0231456789", "SITI AMINAH", true),
                account("d4e5f6a7-b8c9-4d0e-9f1a-2b3c4d5e6f54", "c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b23", "MANDIRI",
                        "1080012345678", "HENDRA GUNAWAN", true),
                account("d4e5f6a7-b8c9-4d0e-9f1a-2b3c4d5e6f55", "c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b24", "BRI",
                        "053401009876502", "KOPERASI TANI MAJU", true)});
  // One record: a braced list of one would be the record itself, not a list, and seed nothing.
  records.seed("bank-accounts", json::array({by_system({{"id", "e5f6a7b8-c9d0-4e1f-8a2b-3c4d5e6f7a61"},
                                                        {"namaBank", "BRI"},
                                                        {"noRekening", "053401000111222"},
                                                        {"atasNama", "CV VARLO"},
                                                        {"isActive", true}})}));
  records.seed("jenis-potongans", {by_system({{"id", "b1c2d3e4-f5a6-4b7c-8d9e-0f1a2b3c4d71"},
                                              {"nama", "Potongan Timbangan"},
                                              {"isDefault", true},
                                              {"isActive", true}}),
                                   by_system({{"id", "b1c2d3e4-f5a6-4b7c-8d9e-0f1a2b3c4d72"},
                                              {"nama", "Angsuran Kredit"},
                                              {"isDefault", false},
                                              {"isActive", true}})});

  // About four months of prices per mill, one row a day, moving a little from day to day.
  constexpr int kDays = 120;
  // Position 0 to 2 stands for a mill in the price formula and in the deliveries below, so these
  // three keep the order of the seeded mills.
  const std::string mills[] = {m1, m2, m3};
  // Runs in step with `base` below: the same position gives the resource and its starting price.
  const char* resources[] = {"harga-tbs", "harga-brondolan", "harga-berat-mentah"};
  const int base[] = {3150, 2100, 2900};
  const std::time_t now = std::time(nullptr);
  for (int t = 0; t < 3; ++t) {
    json rows = json::array();
    for (int m = 0; m < 3; ++m)
      for (int d = 0; d < kDays; ++d) {
        // Goes back in steps of 86400 seconds from the present time, with d = 0 for today, and is
        // then read as a local date.
        std::time_t day = now - static_cast<std::time_t>(d) * 86400;
        std::tm tm{};
        localtime_r(&day, &tm);
        char buf[16];
        std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
        // The remainder runs from 0 to 10, so the price moves in steps of 5 between 25 below and
        // 25 above the mill's level, which rises by 15 per mill. For TBS at the second mill two
        // days ago: 3150 + 15 + 6 * 5 - 25 = 3170, and the supplier price is 3170 - 150 - 10 =
        // 3010.
        const int kontrak = base[t] + m * 15 + ((d * 7 + m * 3) % 11) * 5 - 25;
        // One digit for the kind, one for the mill and ten for the day fill the last group of
        // twelve: kind 1, mill 2, day 7 ends in 120000000007. Ids stay distinct and well formed
        // while kind and mill are single digits.
        const std::string id = fmt::format("a7b8c9d0-e1f2-4a3b-9c4d-{}{}{:010}", t, m, d);
        rows.push_back(by_system({{"id", id},
                                  {"millId", mills[m]},
                                  {"tanggal", buf},
                                  {"hargaKontrak", kontrak},
                                  {"hargaKeSupplier", kontrak - 150 - m * 10},
                                  {"createdAt", std::string(buf) + "T01:00:00.000Z"}}));
      }
    // One call per kind, with 3 mills times 120 days, 360 rows.
    records.seed(resources[t], rows);
  }

  // Deliveries of the last days that wait for a nota: four of the first supplier, two of the
  // second, at the first two mills.
  const std::string suppliers[] = {s1, "c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b22"};
  const char* drivers[] = {"Joko", "Parman", "Udin"};
  // Kept after seeding, because the BA items and the data-health block pick deliveries from it by
  // position.
  json deliveries = json::array();
  for (int k = 0; k < 6; ++k) {
    // The days go 1, 2, 3, 1, 2, 3 back from today, so none is dated today and each day has one
    // delivery at either of the two mills.
    std::time_t day = now - static_cast<std::time_t>(k % 3 + 1) * 86400;
    std::tm tm{};
    localtime_r(&day, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    const int bruto = 4200 + k * 370;
    // Valued as the delivery screen does: the day's supplier price of the mill, times netto.
    const int m = k % 2, d = k % 3 + 1;
    // Repeats the TBS supplier price of the loop above for the same mill and day, so a change to
    // one formula needs the same change in the other. For k = 1 (second mill, two days ago) both
    // give 3010.
    const int harga = base[0] + m * 15 + ((d * 7 + m * 3) % 11) * 5 - 25 - 150 - m * 10;
    // The grading deduction is rounded to whole kilograms before it is taken off. For k = 2, 2.5
    // percent of 4940 is 123.5, rounded to 124, which leaves 4816.
    const int netto = bruto - static_cast<int>(std::lround(2.5 / 100 * bruto));
    // For k = 0 the value is 4095 kg times 3010, or 12325950. Neither a company nor a contract
    // price is written, which leaves these deliveries for the data-health lists.
    deliveries.push_back(by_system({{"id", fmt::format("9d1e2f3a-4b5c-4d6e-8f70-81a2b3c4d5{:02}", k)},
                                    {"noReflas", fmt::format("RF-{}-{:03}", std::string(buf).substr(2, 2), 101 + k)},
                                    {"tanggalReflas", buf},
                                    {"supplierId", suppliers[k < 4 ? 0 : 1]},
                                    {"millId", mills[k % 2]},
                                    {"millKode", k % 2 ? "PKS-KDS" : "PKS-SMS"},
                                    {"supir", drivers[k % 3]},
                                    {"noPolisi", fmt::format("BM {} AB", 8100 + k)},
                                    {"noSuratJalan", fmt::format("SJ-{:04}", 501 + k)},
                                    {"bruto", bruto},
                                    {"gradingPersen", 2.5},
                                    {"netto", netto},
                                    {"insentifHarga", 0},
                                    {"hargaTbs", harga},
                                    {"nilaiReflas", static_cast<double>(netto) * harga},
                                    {"fotoReflas", "/uploads/demo-reflas.jpg"},
                                    {"status", "belum_dinota"},
                                    {"createdAt", std::string(buf) + "T03:00:00.000Z"}}));
  }
  // Two of a third supplier at the second mill: brondolan, and one whose photo is still missing.
  {
    std::time_t day = now - 86400;
    std::tm tm{};
    localtime_r(&day, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    const std::string hendra = "c3d9e7a2-6f1b-4d58-b2a7-9e0c4f1d8b23";
    // Prices and photo are taken as json so that null can be passed for a value that does not
    // apply.
    auto extra = [&](int k, const char* jenis, int bruto, json harga_tbs, json harga_brondolan, json foto) {
      const int netto = bruto - static_cast<int>(std::lround(2.0 / 100 * bruto));
      // The TBS price counts when it is positive, otherwise the brondolan price does. One of the
      // two must be a number, because reading null as a double throws. It is worked out before
      // both values are moved into the record.
      const double harga = harga_tbs.is_number() && harga_tbs.get<double>() > 0 ? harga_tbs.get<double>()
                                                                                : harga_brondolan.get<double>();
      return by_system({{"id", fmt::format("9d1e2f3a-4b5c-4d6e-8f70-81a2b3c4d5{:02}", k)},
                        {"noReflas", fmt::format("RF-{}-{:03}", std::string(buf).substr(2, 2), 101 + k)},
                        {"tanggalReflas", buf},
                        {"supplierId", hendra},
                        {"millId", mills[1]},
                        {"jenis", jenis},
                        {"supir", "Rahmat"},
                        {"noPolisi", fmt::format("BM {} CD", 8100 + k)},
                        {"bruto", bruto},
                        {"gradingPersen", 2.0},
                        {"gradingKg", bruto - netto},
                        {"netto", netto},
                        {"insentifHarga", 0},
                        {"hargaTbs", std::move(harga_tbs)},
                        {"hargaBrondolan", std::move(harga_brondolan)},
                        {"nilaiReflas", static_cast<double>(netto) * harga},
                        {"fotoReflas", std::move(foto)},
                        {"status", "belum_dinota"},
                        {"createdAt", std::string(buf) + "T04:00:00.000Z"}});
    };
    // The numbering goes on from the six above, so ids and delivery numbers do not meet. Here the
    // TBS price is 0 and 1800 is used: 850 less 17 leaves 833 kg, worth 1499400.
    deliveries.push_back(extra(6, "Brondolan", 850, 0, 1800, "/uploads/demo-reflas.jpg"));
    // Values at a flat 2990 instead of the day's moving price; the null at the end is the missing
    // photo.
    deliveries.push_back(extra(7, "TBS", 3900, base[0] - 160, nullptr, nullptr));
  }
  records.seed("reflas", deliveries);

  // Berita acara of PKS Sungai Mandau over its demo deliveries: one reconciled with its invoice,
  // one not yet, which lists a number no delivery has.
  const std::string ba1 = "b7c8d9e0-f1a2-4b3c-9d4e-5f6a7b8c9d01", ba2 = "b7c8d9e0-f1a2-4b3c-9d4e-5f6a7b8c9d02";
  const std::string inv = "c8d9e0f1-a2b3-4c4d-8e5f-6a7b8c9d0e01";
  // The even positions are the deliveries of the first mill, so the BA below, which are for that
  // mill, may take just those. Each call gives a copy.
  auto on_mill = [&](int k) { return deliveries[static_cast<size_t>(k)]; };
  // Copies the weighing data from a delivery, as a mill's list would show it. A matched item
  // points to its delivery through `reflasId`; a pending one holds null there, so the two fields
  // change together.
  auto item = [&](const std::string& ba, int urutan, const json& d, bool matched) {
    return by_system({{"id", fmt::format("{}-{:02}", ba.substr(0, 28), urutan)},
                      {"beritaAcaraId", ba},
                      {"urutan", urutan},
                      {"millId", m1},
                      {"noReflas", d["noReflas"]},
                      {"tanggalTimbang", d["tanggalReflas"]},
                      {"supir", d["supir"]},
                      {"noPolisi", d["noPolisi"]},
                      {"netto", d["netto"]},
                      {"janjang", 300 + urutan * 7},
                      {"statusMatch", matched ? "matched" : "pending"},
                      {"reflasId", matched ? d["id"] : json()}});
  };
  // Delivered one, three and two days ago, in this order. They are copies, so later changes leave
  // the array as it was.
  const json d0 = on_mill(0), d2 = on_mill(2), d4 = on_mill(4);
  // ISO dates sort as text, so min and max give the period without parsing. Here the period runs
  // from the third delivery's day to the first one's.
  const std::string first_day =
      std::min(d0["tanggalReflas"].get<std::string>(), d2["tanggalReflas"].get<std::string>());
  const std::string last_day = std::max(d0["tanggalReflas"].get<std::string>(), d2["tanggalReflas"].get<std::string>());
  // 4095 and 4816 make 8911 kg, the total that both the BA header and its draft invoice carry.
  const double netto_done = d0["netto"].get<double>() + d2["netto"].get<double>();
  // Starts as a copy of a real delivery, so the day, driver and plate look right, and then gets a
  // number no delivery has. Its netto of 3150 is written again in the header of the second BA and
  // must stay the same there.
  json unknown = d4;
  unknown["noReflas"] = "RF-XX-999";
  unknown["netto"] = 3150;
  records.seed("berita-acara-items",
               {item(ba1, 1, d0, true), item(ba1, 2, d2, true), item(ba2, 1, d4, false), item(ba2, 2, unknown, false)});
  // The base for several BA further down. It writes the first company and the first mill, so a BA
  // of another one has to replace those fields after the call.
  auto header = [&](const std::string& id, const std::string& status, json invoice_id, double netto, int count,
                    const std::string& from, const std::string& to) {
    return by_system({{"id", id},
                      {"ptId", pt1},
                      {"millId", m1},
                      {"periodeAwal", from},
                      {"periodeAkhir", to},
                      {"tanggalTerima", to},
                      {"statusRekonsiliasi", status},
                      {"statusPembayaran", "belum"},
                      {"invoiceId", std::move(invoice_id)},
                      {"totalReflas", count},
                      {"totalNetto", netto},
                      {"ppnPercent", 11},
                      {"pphPercent", 0.25},
                      {"createdAt", to + "T09:00:00.000Z"}});
  };
  // The second BA covers a single day, that of the one real delivery it lists.
  const std::string d4_day = d4["tanggalReflas"].get<std::string>();
  // The totals repeat the sums of the items: 8911 kg for the first, and 5538 + 3150 = 8688 kg for
  // the second.
  records.seed("berita-acaras", {header(ba1, "selesai", inv, netto_done, 2, first_day, last_day),
                                 header(ba2, "belum", nullptr, d4["netto"].get<double>() + 3150, 2, d4_day, d4_day)});
  // The two matched deliveries are seeded a second time under their own ids, now carrying the BA
  // and its date. This is the other half of the link, since the items already name them; the array
  // `deliveries` keeps the plain copies.
  for (const json* d : {&d0, &d2}) {
    json r = *d;
    r["isRekonsiliasi"] = true;
    r["beritaAcaraId"] = ba1;
    r["tanggalRekonsiliasi"] = last_day;
    records.seed("reflas", json::array({r}));
  }
  // Two invoices of the mill: the reconciled BA's draft, and an earlier month's, already sent.
  const std::string ba3 = "b7c8d9e0-f1a2-4b3c-9d4e-5f6a7b8c9d03", inv2 = "c8d9e0f1-a2b3-4c4d-8e5f-6a7b8c9d0e02";
  // A finished January period with no deliveries, whose amounts stand on its invoice below. The
  // tax seed pays its PPN, and the data-health block adds a twin with the same company, mill and
  // period.
  records.seed("berita-acaras", json::array({header(ba3, "selesai", inv2, 0, 0, "2025-01-01", "2025-01-31")}));
  auto invoice = [&](const std::string& id, const std::string& ba, const char* no, const std::string& day,
                     const char* status, json sent, double netto, const std::string& from, const std::string& to) {
    // Worked from the netto at 2650 per kilogram, and rounded before the taxes are taken from it.
    // For the January invoice 41230.5 kg gives 109260825.
    const double dpp = std::round(netto * 2650);
    // The factors are the 11 and 0.25 percent written in the BA headers, so they have to change
    // together. On 109260825 they give 12018691 and 273152; the first is added and the second
    // taken off, which bills 121006364.
    const double ppn = std::round(0.11 * dpp), pph = std::round(0.0025 * dpp);
    return by_system({{"id", id},
                      {"beritaAcaraId", ba},
                      {"millId", m1},
                      {"millKode", "PKS-SMS"},
                      {"millNama", "PKS Sungai Mandau"},
                      {"noInvoice", no},
                      {"tanggalInvoice", day},
                      {"status", status},
                      {"tanggalKirim", std::move(sent)},
                      {"periodeAwal", from},
                      {"periodeAkhir", to},
                      {"totalNetto", netto},
                      {"dpp", dpp},
                      {"ppn", ppn},
                      {"pph", pph},
                      {"totalTagihan", dpp + ppn - pph},
                      {"createdAt", day + "T10:00:00.000Z"}});
  };
  records.seed(
      "invoices",
      json::array({invoice(inv, ba1, "INV-SMS-0001", last_day, "draft", nullptr, netto_done, first_day, last_day),
                   invoice(inv2, ba3, "INV-SMS-0000", "2025-02-03", "sent", "2025-02-05", 41230.5, "2025-01-01",
                           "2025-01-31")}));

  // What the report screens show: a past month of PKS Kandis Jaya, reconciled and paid by the
  // mill, at two contract prices, its berita acara paid; and credits still open and paid off.
  const std::string ba4 = "b7c8d9e0-f1a2-4b3c-9d4e-5f6a7b8c9d04";
  // Collects the month's deliveries while the two sums beside it grow, so the BA seeded afterwards
  // carries exactly what its deliveries add up to.
  json paid = json::array();
  double paid_netto = 0, billed = 0;
  for (int k = 0; k < 6; ++k) {
    // Four days apart, from 2025-02-03 to 2025-02-23, so all six fall inside the BA's February
    // period.
    const std::string day = fmt::format("2025-02-{:02}", 3 + k * 4);
    const int netto = 5100 + k * 230;
    // The contract price changes halfway: three deliveries at 2950 and three at 3050. The supplier
    // price follows 160 below it.
    const int kontrak = k < 3 ? 2950 : 3050;
    const int harga = kontrak - 160;
    paid_netto += netto;
    // Uses the contract price, what the mill pays, while `nilaiReflas` below uses the supplier
    // price. The sums end at 34050 kg and 102253500.
    billed += static_cast<double>(netto) * kontrak;
    paid.push_back(by_system({{"id", fmt::format("9d1e2f3a-4b5c-4d6e-8f70-91a2b3c4d5{:02}", k)},
                              {"noReflas", fmt::format("RF-25-{:03}", 201 + k)},
                              {"tanggalReflas", day},
                              {"supplierId", suppliers[k % 2]},
                              {"millId", m2},
                              {"millKode", "PKS-KDS"},
                              {"millNama", "PKS Kandis Jaya"},
                              {"supir", drivers[k % 3]},
                              {"netto", netto},
                              {"hargaTbs", harga},
                              {"hargaKontrakMill", kontrak},
                              {"nilaiReflas", static_cast<double>(netto) * harga},
                              {"status", "lunas"},
                              {"isRekonsiliasi", true},
                              {"beritaAcaraId", ba4},
                              {"tanggalRekonsiliasi", "2025-03-02"},
                              {"paidByMill", true},
                              {"tanggalPaidByMill", "2025-03-10"},
                              {"createdAt", day + "T03:00:00.000Z"}}));
  }
  records.seed("reflas", paid);
  // header() wrote the first mill and an unpaid state, so the mill, the receipt date and the
  // payment fields are replaced before the BA is seeded.
  json paid_ba = header(ba4, "selesai", nullptr, paid_netto, 6, "2025-02-01", "2025-02-28");
  paid_ba["millId"] = m2;
  paid_ba["tanggalTerima"] = "2025-03-01";
  paid_ba["totalTagihan"] = billed;
  paid_ba["statusPembayaran"] = "lunas";
  // The mill paid 25000 less than billed: 102228500 against 102253500. `selisih` below is received
  // minus billed, hence negative, and must follow this line.
  paid_ba["pembayaranDiterima"] = billed - 25000;
  paid_ba["tanggalPembayaran"] = "2025-03-10";
  paid_ba["selisih"] = -25000;
  records.seed("berita-acaras", json::array({paid_ba}));
  // Remainder and status both come from the two amounts, so they cannot disagree: 5000000 less
  // 1500000 leaves 3500000 and stays "aktif", while 2000000 less 2000000 leaves 0 and becomes
  // "lunas".
  auto credit = [&](int n, const std::string& supplier, const char* day, double awal, double terpotong) {
    return by_system({{"id", fmt::format("e1f2a3b4-c5d6-4e7f-8a9b-0c1d2e3f4a{:02}", n)},
                      {"supplierId", supplier},
                      {"tanggalKredit", day},
                      {"jenisKredit", n == 2 ? "pupuk" : "pinjaman"},
                      {"nilaiAwal", awal},
                      {"totalTerpotong", terpotong},
                      {"sisa", awal - terpotong},
                      {"status", awal > terpotong ? "aktif" : "lunas"}});
  };
  records.seed("kredits", {credit(1, s1, "2025-01-06", 5000000, 1500000), credit(2, s1, "2025-02-11", 1200000, 0),
                           credit(3, suppliers[1], "2024-11-20", 2000000, 2000000)});

  // ---- reconciliation: a BA of PKS Kandis Jaya waiting for its run, whose items meet every
  // status (two of them without numbers, matched by netto), and an empty twin of it.
  {
    const std::string rb = "b7c8d9e0-f1a2-4b3c-9d4e-5f6a7b8c9d41", twin = "b7c8d9e0-f1a2-4b3c-9d4e-5f6a7b8c9d42";
    // One delivery as the company recorded it; the fields it shares with the others are added in
    // the loop below.
    struct Delivered {
      const char* no;
      const char* day;
      int netto;
      // Points at one of the two company ids at the top of the function, which outlive this block.
      const std::string* pt;
    };
    // These rows are read against `listed` below. The number, day, company and netto of a row
    // together decide which status its item meets, so changing one field can move an item to
    // another status.
    const Delivered kept[] = {
        {"RK-2504-0001", "2025-04-03", 5230, &pt1},  // matched
        {"RK-2504-0002", "2025-04-05", 4870, &pt2},  // another company: not_right
        {"RK-2504-0003", "2025-04-07", 6010, &pt1},  // another day: wrong_date
        {"RK-2504-0004", "2025-04-09", 5540, &pt2},  // both: not_match
        {"RK-2504-0015", "2025-04-11", 4990, &pt1},  // the typo's delivery: similar
        {"RK-2504-0031", "2025-04-14", 5000, &pt1},  // two of the same netto on one day
        {"RK-2504-0032", "2025-04-14", 5000, &pt1},
        {"RK-2504-0041", "2025-04-15", 6120, &pt1},  // one of its netto on its day
        {"RK-2504-0020", "2025-04-20", 4750, &pt1},  // in no item: a possible wrong payment
    };
    json rows = json::array();
    // Counts the rows so that id, supplier, driver and plate vary from one delivery to the next.
    int k = 0;
    for (const auto& d : kept) {
      const int harga = 2790;
      // Unlike the recent deliveries, these have a company and a contract price, so the
      // data-health lists pass them by. Their supplier price of 2790 is again 160 below the
      // contract price.
      rows.push_back(by_system({{"id", fmt::format("9d1e2f3a-4b5c-4d6e-8f70-a1a2b3c4d5{:02}", k)},
                                {"noReflas", d.no},
                                {"tanggalReflas", d.day},
                                {"supplierId", suppliers[k % 2]},
                                {"millId", m2},
                                {"millKode", "PKS-KDS"},
                                {"millNama", "PKS Kandis Jaya"},
                                {"ptId", *d.pt},
                                {"supir", drivers[k % 3]},
                                {"noPolisi", fmt::format("BM {} EF", 8300 + k)},
                                {"netto", d.netto},
                                {"hargaTbs", harga},
                                {"hargaKontrakMill", 2950},
                                {"nilaiReflas", static_cast<double>(d.netto) * harga},
                                {"status", "dalam_nota"},
                                {"createdAt", std::string(d.day) + "T03:00:00.000Z"}}));
      ++k;
    }
    records.seed("reflas", rows);
    // One line of the mill's list. It has no company, since the mill's paper does not tell which
    // one a delivery was recorded under.
    struct Weighed {
      const char* no;
      const char* day;
      int netto;
    };
    // The third and fourth lines are dated one day after their deliveries, and the fifth has the
    // digits of 0015 swapped to 0051. Two lines have no number, so day and netto have to find the
    // delivery: 5000 kg on 2025-04-14 fits two, 6120 kg on 2025-04-15 fits one. The last number
    // belongs to no delivery.
    const Weighed listed[] = {
        {"RK-2504-0001", "2025-04-03", 5230},
        {"RK-2504-0002", "2025-04-05", 4870},
        {"RK-2504-0003", "2025-04-08", 6010},
        {"RK-2504-0004", "2025-04-10", 5540},
        {"RK-2504-0051", "2025-04-11", 4990},
        {"", "2025-04-14", 5000},
        {"", "2025-04-15", 6120},
        {"XY-2504-0999", "2025-04-18", 5310},
    };
    json items = json::array();
    // Summed from the list together with the count, so the BA header agrees with its items: 8
    // lines and 43070 kg.
    double netto = 0;
    int urutan = 0;
    for (const auto& w : listed) {
      // Raised before use, so the first item is number 1; the plate takes 1 off again to start at
      // the same value as the deliveries.
      ++urutan;
      netto += w.netto;
      // Each item starts pending and without a delivery, because matching them is what the
      // reconciliation run is there to show.
      items.push_back(by_system({{"id", fmt::format("{}-i{:02}", rb, urutan)},
                                 {"beritaAcaraId", rb},
                                 {"urutan", urutan},
                                 {"millId", m2},
                                 {"noReflas", w.no},
                                 {"tanggalTimbang", w.day},
                                 {"supir", drivers[urutan % 3]},
                                 {"noPolisi", fmt::format("BM {} EF", 8300 + urutan - 1)},
                                 {"netto", w.netto},
                                 {"hargaKontrak", 2950},
                                 {"statusMatch", "pending"},
                                 {"reflasId", nullptr}}));
    }
    records.seed("berita-acara-items", items);
    // Gives both BA the same company, mill and April period, which is what health_twins groups by.
    auto waiting = [&](const std::string& id, int count, double total, const char* created) {
      return by_system({{"id", id},
                        {"ptId", pt1},
                        {"millId", m2},
                        {"periodeAwal", "2025-04-01"},
                        {"periodeAkhir", "2025-04-30"},
                        {"tanggalTerima", "2025-05-02"},
                        {"statusRekonsiliasi", "belum"},
                        {"statusPembayaran", "belum"},
                        {"invoiceId", nullptr},
                        {"totalReflas", count},
                        {"totalNetto", total},
                        {"ppnPercent", 11},
                        {"pphPercent", 0.25},
                        {"createdAt", created}});
    };
    // The twin has no items and totals of zero, so it can be told from the BA that holds the
    // lines.
    records.seed("berita-acaras", {waiting(rb, urutan, netto, "2025-05-02T09:00:00.000Z"),
                                   waiting(twin, 0, 0, "2025-05-02T09:30:00.000Z")});
  }
  // These run once the companies, mills, suppliers and deliveries above are stored.
  seed_demo_mill_payments(records);
  seed_demo_ceklist(records);
  seed_demo_salah_bayar(records);
  // What the data-health page repairs: the recent deliveries above carry neither a PT nor a
  // contract price yet; an old BA of the second company without a mill, whose items name two
  // deliveries of PKS Kandis Jaya; and a second BA of the closed January period of PKS Sungai
  // Mandau.
  {
    const std::string orphan = "b7c8d9e0-f1a2-4b3c-9d4e-5f6a7b8c9d11", twin = "b7c8d9e0-f1a2-4b3c-9d4e-5f6a7b8c9d12";
    json no_mill = header(orphan, "belum", nullptr, 0, 2, "2025-01-01", "2025-01-31");
    // The field is removed, not set to another mill: health_blank then puts this BA on the list
    // without a mill, and health_twins leaves it out of the January group.
    no_mill.erase("millId");
    no_mill["ptId"] = pt2;
    // Same company, mill and period as the closed January BA above, so the two form one twin
    // group.
    json twin_ba = header(twin, "belum", nullptr, 0, 0, "2025-01-01", "2025-01-31");
    records.seed("berita-acaras", json::array({no_mill, twin_ba}));
    json linked = json::array();
    // Positions 1 and 3 are deliveries of the second mill. health_suggested_mill reaches them
    // through the items' `reflasId` and counts two for that mill, so the fix has an answer.
    for (int k : {1, 3}) {
      json i = item(orphan, k, deliveries[static_cast<size_t>(k)], true);
      i["id"] = fmt::format("{}-i{}", orphan, k);
      // item() filled in the first mill. It is cleared so that the items do not name a mill; the
      // suggestion comes from the deliveries.
      i["millId"] = nullptr;
      linked.push_back(std::move(i));
    }
    records.seed("berita-acara-items", linked);
  }
}

// ---- the tax side: two finished BA waiting for their e-Faktur, the e-Faktur of the reconciled
// BA, PPN deposits for two months (one short, one exact) and last month's expenses per category
// beside nota payments.
void seed_demo_pajak(Records& records) {
  // The author the Book works under in this function; the records are stamped with the same name
  // by by_system.
  const Actor owner{"system", "System", {}};
  Book book{records, owner};
  const std::string now = now_stamp();
  // PKS Kandis Jaya of PT 1.
  const std::string m2 = "8e4a1c6d-2b7f-4e90-8c13-5a9d0b2f6c12", pt1 = "5b0c2f9e-1d3a-4c7e-9a41-0f6d2e8b7a01";
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // The first and last day of the month `back` months before this one.
  auto month_of = [&](int back) {
    // The month may drop to zero or below here, and the loop brings it back into 1 to 12 while
    // taking a year off. In January, two months back starts at -1 and becomes 11 of the year
    // before.
    int y = tm.tm_year + 1900, m = tm.tm_mon + 1 - back;
    while (m < 1) {
      m += 12;
      --y;
    }
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February gets a 29th day in years divisible by 4, except full centuries not divisible by
    // 400: 2024 and 2000 have one, 1900 does not.
    int d = kDays[m - 1] + (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 1 : 0);
    return std::make_pair(fmt::format("{:04}-{:02}-01", y, m), fmt::format("{:04}-{:02}-{:02}", y, m, d));
  };
  // Records are gathered here and handed over in a single commit at the end. The loads in between
  // are for records seeded earlier, not for entries of this list.
  std::vector<std::pair<std::string, nlohmann::json>> writes;
  for (int back : {2, 1}) {
    // Both finished BA cover a whole calendar month, two months ago and last month, so they stay
    // recent whenever the demo starts.
    const auto [from, to] = month_of(back);
    const double dpp = back == 2 ? 52'480'000 : 47'915'500;
    // For the older one, 52480000 gives a PPN of 5772800 and a PPH of 131200, so the total billed
    // is 58121600.
    const double ppn = std::round(0.11 * dpp), pph = std::round(0.0025 * dpp);
    // The id ends in 72 or 71 after the months counted back. `invoiceId` is null although the BA
    // is finished, and the netto is worked back from the amount at 3050 per kilogram: 52480000
    // gives 17207.
    writes.emplace_back("berita-acaras", by_system({{"id", fmt::format("b7c8d9e0-f1a2-4b3c-9d4e-5f6a7b8c9d7{}", back)},
                                                    {"ptId", pt1},
                                                    {"millId", m2},
                                                    {"periodeAwal", from},
                                                    {"periodeAkhir", to},
                                                    {"tanggalTerima", to},
                                                    {"statusRekonsiliasi", "selesai"},
                                                    {"statusPembayaran", "belum"},
                                                    {"invoiceId", nullptr},
                                                    {"totalReflas", 0},
                                                    {"totalNetto", std::round(dpp / 3050)},
                                                    {"ppnPercent", 11},
                                                    {"pphPercent", 0.25},
                                                    {"dpp", dpp},
                                                    {"ppn", ppn},
                                                    {"pph", pph},
                                                    {"totalTagihan", dpp + ppn - pph},
                                                    {"createdAt", to + "T09:00:00.000Z"}}));
  }
  // The e-Faktur of the reconciled BA and its draft invoice, the tax office's number still to come.
  const std::string ba1 = "b7c8d9e0-f1a2-4b3c-9d4e-5f6a7b8c9d01", inv = "c8d9e0f1-a2b3-4c4d-8e5f-6a7b8c9d0e01";
  auto ba = book.load("berita-acaras", ba1);
  auto invoice = book.load("invoices", inv);
  // The e-Faktur needs the invoice for its date and the BA it belongs to; when either is not there
  // it is left out and the rest is still seeded.
  if (ba && invoice) {
    // One date serves the e-Faktur's day, the year in its number and its creation time.
    const std::string day = text(*invoice, "tanggalInvoice");
    writes.emplace_back(kFakturPajaks, by_system({{"id", "f0a1b2c3-d4e5-4f60-8a7b-9c0d1e2f3a01"},
                                                  {"invoiceId", inv},
                                                  {"noFakturPajak", "FP-PKS-SMS-" + day.substr(0, 4) + "-0001"},
                                                  {"tanggalFaktur", day},
                                                  {"status", "draft"},
                                                  {"noFakturPajakDjp", nullptr},
                                                  {"eFakturTanggal", nullptr},
                                                  {"eFakturPath", nullptr},
                                                  {"totalTagihanEfaktur", nullptr},
                                                  {"createdAt", day + "T11:00:00.000Z"}}));
  }
  // Deposits: the January BA's PPN exactly, the reconciled BA's month short by Rp 250.000.
  auto deposit = [&](int n, const std::string& masa, double jumlah) {
    // `masa` is the first day of the tax month. Its first eight characters plus "28" give a
    // payment day that exists in any month: 2025-01-01 becomes 2025-01-28.
    writes.emplace_back(kPembayaranPajak, by_system({{"id", fmt::format("f1a2b3c4-d5e6-4f70-8a9b-0c1d2e3f4b{:02}", n)},
                                                     {"jenisPajak", "PPN"},
                                                     {"tanggalBayar", masa.substr(0, 8) + "28"},
                                                     {"masaPajak", masa},
                                                     {"jumlahBayar", jumlah},
                                                     {"keterangan", "Setoran PPN"},
                                                     {"buktiPembayaranUrl", nullptr}}));
  };
  // The amount comes from pajak_ba_totals rather than from a literal, so the deposit follows the
  // BA's own tax and meets it exactly. The period end 2025-01-31 is turned into the month's first
  // day, 2025-01-01.
  if (auto january = book.load("berita-acaras", "b7c8d9e0-f1a2-4b3c-9d4e-5f6a7b8c9d03"))
    deposit(1, text(*january, "periodeAkhir").substr(0, 8) + "01",
            static_cast<double>(pajak_ba_totals(book, *january).ppn));
  if (ba) {
    const double ppn = static_cast<double>(pajak_ba_totals(book, *ba).ppn);
    // Skipped when the tax is not above the shortfall, since the deposit would otherwise be zero
    // or negative.
    if (ppn > 250'000) deposit(2, text(*ba, "periodeAkhir").substr(0, 8) + "01", ppn - 250'000);
  }
  // Last month's expenses under the wage, rent and service categories, and two nota payments.
  const std::string sewa = "7b2e4d1a-0c3f-4a5b-8e9d-1f2a3b4c5d11", jasa = "7b2e4d1a-0c3f-4a5b-8e9d-1f2a3b4c5d12";
  // Wages use a category this function does not write, so it must already exist under this id; the
  // rent and service categories are written just below.
  const std::string gaji = "7b2e4d1a-0c3f-4a5b-8e9d-1f2a3b4c5d01";
  writes.emplace_back("kategori-transaksi", by_system({{"id", sewa},
                                                       {"kode", "BIAYA-SEWA"},
                                                       {"nama", "Sewa Gudang & Kendaraan"},
                                                       {"tipe", "biaya_operasional"},
                                                       {"isActive", true}}));
  writes.emplace_back("kategori-transaksi", by_system({{"id", jasa},
                                                       {"kode", "BIAYA-JASA"},
                                                       {"nama", "Jasa Angkut & Bongkar"},
                                                       {"tipe", "biaya_operasional"},
                                                       {"isActive", true}}));
  // The year and month of last month with the closing dash, for example "2025-03-", to which the
  // day of each entry is added.
  const std::string month = month_of(1).first.substr(0, 8);
  int n = 0;
  // Writes one outgoing amount: it goes to `kredit` with `debit` at zero. An empty category
  // becomes null, so a nota payment is not counted under an expense category.
  auto history = [&](const std::string& day, const char* jenis, const std::string& kategori, double jumlah,
                     const char* keterangan) {
    // Compared through string_view so that the characters are compared; two char pointers would
    // compare their addresses.
    const bool nota = std::string_view(jenis) == "pembayaran_nota";
    writes.emplace_back(
        "kas/transaksi-history",
        by_system({{"id", fmt::format("f2a3b4c5-d6e7-4f80-8a9b-0c1d2e3f4c{:02}", ++n)},
                   {"tanggal", month + day},
                   {"jenis", jenis},
                   {"kategoriAlokasiModalId", nullptr},
                   {"kategoriTransaksiId", kategori.empty() ? nlohmann::json() : nlohmann::json(kategori)},
                   {"jumlah", jumlah},
                   {"sisa", 0},
                   {"debit", 0},
                   {"kredit", jumlah},
                   {"keterangan", keterangan},
                   {"referensiType", nota ? "nota" : "operasional"},
                   {"metodeBayar", "transfer"},
                   {"createdAt", month + day + "T08:00:00.000Z"}}));
  };
  // Two entries share a category and a day, so the wage category has to be summed: 8500000 +
  // 7250000 = 15750000. With rent and services the month's expenses come to 22250000.
  history("05", "pengeluaran_operasional", gaji, 8'500'000, "Gaji staf kantor");
  history("05", "pengeluaran_operasional", gaji, 7'250'000, "Upah harian bongkar muat");
  history("10", "pengeluaran_operasional", sewa, 4'000'000, "Sewa gudang");
  history("12", "pengeluaran_operasional", jasa, 2'500'000, "Jasa angkut TBS");
  // The two nota payments, 22215500 together, lie in the same month as the expenses but carry no
  // category, so a sum per category has to leave them out.
  history("15", "pembayaran_nota", "", 12'345'000, "Pembayaran nota NT-0001");
  history("20", "pembayaran_nota", "", 9'870'500, "Pembayaran nota NT-0002");
  // Nothing gathered above is stored before this call, so an error thrown earlier in the function
  // leaves none of it behind.
  book.commit(writes);
}

}  // namespace standin

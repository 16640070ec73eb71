// The small business the demo starts with: two companies, their three mills, four suppliers
// (one with default incentives) and today's TBS prices per mill.
#include "resources.hpp"

#include <ctime>

namespace standin {

namespace {

std::string today_local() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

nlohmann::json by_system(nlohmann::json rec) {
  rec["createdBy"] = rec["updatedBy"] = "system";
  rec["createdByNama"] = rec["updatedByNama"] = "System";
  return rec;
}

}  // namespace

void seed_demo_business(Records& records) {
  using nlohmann::json;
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
  const std::string today = today_local();
  auto price = [&](std::string id, const std::string& mill, int kontrak, int ke_supplier) {
    return by_system({{"id", std::move(id)},
                      {"millId", mill},
                      {"tanggal", today},
                      {"hargaKontrak", kontrak},
                      {"hargaKeSupplier", ke_supplier}});
  };
  records.seed("harga-tbs", {price("a7b8c9d0-e1f2-4a3b-9c4d-5e6f7a8b9c41", m1, 3150, 2980),
                             price("a7b8c9d0-e1f2-4a3b-9c4d-5e6f7a8b9c42", m2, 3120, 2950),
                             price("a7b8c9d0-e1f2-4a3b-9c4d-5e6f7a8b9c43", m3, 3180, 3000)});
}

}  // namespace standin

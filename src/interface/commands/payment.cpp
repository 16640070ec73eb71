#include "interface/commands/payment.hpp"

#include "application/payment/payment.hpp"
#include "interface/commands/answer.hpp"

namespace cvv::interface::payment {

namespace app = application::payment;

Answer add_payment(Services& s, std::string nota_id, std::string tanggal_bayar, double jumlah_bayar,
                   std::string metode_bayar, Text keterangan, Text bukti_transfer, Flag anggap_lunas) {
  return answer(
      app::add_payment(s, {std::move(nota_id), std::move(tanggal_bayar), jumlah_bayar, std::move(metode_bayar),
                           std::move(keterangan), std::move(bukti_transfer), anggap_lunas}));
}

Answer create_pembayaran(Services& s, std::string nota_id, std::string tanggal_bayar, double jumlah_bayar,
                         std::string metode_bayar, Text, Text bukti_transfer, Texts, Text keterangan, std::string,
                         bool is_offline, Values potongan, Flag anggap_lunas) {
  return answer(
      app::create_pembayaran(s,
                             {std::move(nota_id), std::move(tanggal_bayar), jumlah_bayar, std::move(metode_bayar),
                              std::move(keterangan), std::move(bukti_transfer), anggap_lunas},
                             is_offline, std::move(potongan)));
}

Answer verify_pembayaran(Services& s, std::string nota_id, Text pembayaran_id, std::optional<double> jumlah_bayar,
                         Text metode_bayar, Text bank_account_id, Text jenis_transfer, Text company_bank_account_id,
                         Text tanggal_bayar, Text bukti_foto_base64, Text keterangan, Values potongan,
                         Flag anggap_lunas, Text idempotency_key) {
  return answer(app::verify_pembayaran(
      s, {std::move(nota_id), std::move(pembayaran_id), jumlah_bayar, std::move(metode_bayar),
          std::move(bank_account_id), std::move(jenis_transfer), std::move(company_bank_account_id),
          std::move(tanggal_bayar), std::move(bukti_foto_base64), std::move(keterangan), std::move(potongan),
          anggap_lunas, std::move(idempotency_key)}));
}

Answer verify_offline_payment(Services& s, std::string nota_id, std::string, Text pembayaran_id, Text, Text) {
  return answer(app::verify_offline_payment(s, nota_id, pembayaran_id));
}

Answer get_pembayarans(Services& s, Text id, std::optional<json::Json> filters) {
  return answer(app::get_pembayarans(s, id, filters));
}

Answer save_pembayaran(Services& s, json::Json data) { return answer(app::save_pembayaran(s, data)); }

}  // namespace cvv::interface::payment

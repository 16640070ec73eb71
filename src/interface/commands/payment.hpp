// The payment commands: recording, verifying, listing and saving payments on notas.
#pragma once

#include "infrastructure/services.hpp"
#include "support/json.hpp"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace cvv::interface::payment {

using Answer = std::expected<json::Json, std::string>;
using Text = std::optional<std::string>;
using Flag = std::optional<bool>;
using Values = std::optional<std::vector<json::Json>>;
using Texts = std::optional<std::vector<std::string>>;

Answer add_payment(Services& s, std::string nota_id, std::string tanggal_bayar, double jumlah_bayar,
                   std::string metode_bayar, Text keterangan, Text bukti_transfer, Flag anggap_lunas);
// `bankAccountId`, `buktiFotos` and `paidBy` are read and not sent: the server takes the payer
// from the session.
Answer create_pembayaran(Services& s, std::string nota_id, std::string tanggal_bayar, double jumlah_bayar,
                         std::string metode_bayar, Text bank_account_id, Text bukti_transfer, Texts bukti_fotos,
                         Text keterangan, std::string paid_by, bool is_offline, Values potongan, Flag anggap_lunas);
Answer verify_pembayaran(Services& s, std::string nota_id, Text pembayaran_id, std::optional<double> jumlah_bayar,
                         Text metode_bayar, Text bank_account_id, Text jenis_transfer, Text company_bank_account_id,
                         Text tanggal_bayar, Text bukti_foto_base64, Text keterangan, Values potongan,
                         Flag anggap_lunas, Text idempotency_key);
// `userId`, `action` and `catatan` are read and not sent.
Answer verify_offline_payment(Services& s, std::string nota_id, std::string user_id, Text pembayaran_id, Text action,
                              Text catatan);
Answer get_pembayarans(Services& s, Text id, std::optional<json::Json> filters);
Answer save_pembayaran(Services& s, json::Json data);

}  // namespace cvv::interface::payment

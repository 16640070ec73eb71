// Payments to suppliers on their notas: recording one, verifying one with its proof, and the
// generic list and save of payment records. Paying moves real money and draws on the day's
// capital: every write goes to the server once (never repeated by this program), the user's
// right is checked first, and the local copy only follows what the server answered.
#pragma once

#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <optional>
#include <string>
#include <vector>

namespace cvv::application::payment {

using Text = std::optional<std::string>;
using Values = std::optional<std::vector<json::Json>>;

struct NewPayment {
  std::string nota_id;
  std::string tanggal_bayar;
  double jumlah_bayar = 0;
  std::string metode_bayar;
  Text keterangan;
  Text bukti_transfer;
  std::optional<bool> anggap_lunas;
};

// The plain payment; the answered nota, payment and cash entry are cached.
Result<json::Json> add_payment(Services& services, const NewPayment& p);

// The payment with the offline flag and its deductions; the nota's new totals are written at
// once and the whole nota is read again.
Result<json::Json> create_pembayaran(Services& services, const NewPayment& p, bool is_offline, Values potongan);

struct Verification {
  std::string nota_id;
  Text pembayaran_id;  // none: the payment is described by the fields below
  std::optional<double> jumlah_bayar;
  Text metode_bayar;
  Text bank_account_id;
  Text jenis_transfer;
  Text company_bank_account_id;
  Text tanggal_bayar;
  Text bukti_foto_base64;
  Text keterangan;
  Values potongan;
  std::optional<bool> anggap_lunas;
  Text action_key;  // the idempotency key of the user's action
};

// Uploads the proof, has the server book the verification, and writes the nota's new totals
// and the verified payment into the local copy together.
Result<json::Json> verify_pembayaran(Services& services, const Verification& v);

Result<json::Json> verify_offline_payment(Services& services, const std::string& nota_id, const Text& pembayaran_id);

// The endpoint of a list read: "pembayarans", or "pembayarans?" and the accepted filters.
std::string pembayarans_endpoint(const std::optional<json::Json>& filters);
Result<json::Json> get_pembayarans(Services& services, const Text& id, const std::optional<json::Json>& filters);
Result<json::Json> save_pembayaran(Services& services, const json::Json& data);

// "Potongan terlalu banyak" when a payment names more deductions than it may book.
std::optional<Error> deductions_fault(const std::vector<json::Json>* potongan);

// The proof as the pages send it: a data URL or bare Base64. Decoded bytes, media type and the
// file name of the upload, or the refusal.
struct Proof {
  std::string bytes;
  std::string media_type;
  std::string file_name;
};
Result<Proof> read_proof(std::string_view text);

// The upload's date: the date part of the payment's date and time, else the user's local day.
std::string proof_date(const Text& tanggal_bayar);

}  // namespace cvv::application::payment

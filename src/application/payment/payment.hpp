// Payments to suppliers on their notas: recording one, verifying one with its proof, and the
// generic list and save of payment records. Paying moves real money and draws on the day's
// capital: every write goes to the server once (never repeated by this program), the user's
// right is checked first, and the local copy only follows what the server answered.
#pragma once

#include "domain/value_objects/inputs.hpp"
#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <optional>
#include <string>
#include <vector>

namespace cvv::application::payment {

using Text = std::optional<std::string>;
using Values = std::optional<std::vector<json::Json>>;

// The arguments of the payment commands, under the keys the pages send (read by the command
// binding, member by member, in this order).
struct NewPayment {
  std::string notaId;
  domain::DayOrTimestamp tanggalBayar;
  domain::Rupiah jumlahBayar;
  std::string metodeBayar;
  std::optional<domain::Note> keterangan;
  std::optional<domain::FileAddress> buktiTransfer;
  std::optional<bool> anggapLunas;
};
CVV_RECORD(NewPayment, notaId, tanggalBayar, jumlahBayar, metodeBayar, keterangan, buktiTransfer, anggapLunas)

// The plain payment; the answered nota, payment and cash entry are cached.
Result<json::Json> add_payment(Services& services, const NewPayment& p);

// `bankAccountId`, `buktiFotos` and `paidBy` are read and not sent: the server takes the payer
// from the session.
struct NewPembayaran {
  std::string notaId;
  domain::DayOrTimestamp tanggalBayar;
  domain::Rupiah jumlahBayar;
  std::string metodeBayar;
  Text bankAccountId;
  std::optional<domain::FileAddress> buktiTransfer;
  std::optional<std::vector<std::string>> buktiFotos;
  std::optional<domain::Note> keterangan;
  std::string paidBy;
  bool isOffline = false;
  Values potongan;
  std::optional<bool> anggapLunas;
};
CVV_RECORD(NewPembayaran, notaId, tanggalBayar, jumlahBayar, metodeBayar, bankAccountId, buktiTransfer, buktiFotos,
           keterangan, paidBy, isOffline, potongan, anggapLunas)

// The payment with the offline flag and its deductions; the nota's new totals are written at
// once and the whole nota is read again.
Result<json::Json> create_pembayaran(Services& services, const NewPembayaran& p);

struct Verification {
  std::string notaId;
  Text pembayaranId;  // none: the payment is described by the fields below
  std::optional<domain::Rupiah> jumlahBayar;
  Text metodeBayar;
  Text bankAccountId;
  Text jenisTransfer;
  Text companyBankAccountId;
  std::optional<domain::DayOrTimestamp> tanggalBayar;
  Text buktiFotoBase64;
  Text keterangan;
  Values potongan;
  std::optional<bool> anggapLunas;
  Text idempotencyKey;  // the key of the user's action
};
CVV_RECORD(Verification, notaId, pembayaranId, jumlahBayar, metodeBayar, bankAccountId, jenisTransfer,
           companyBankAccountId, tanggalBayar, buktiFotoBase64, keterangan, potongan, anggapLunas, idempotencyKey)

// Uploads the proof, has the server book the verification, and writes the nota's new totals
// and the verified payment into the local copy together.
Result<json::Json> verify_pembayaran(Services& services, const Verification& v);

// `userId`, `action` and `catatan` are read and not sent.
struct OfflineVerification {
  std::string notaId;
  std::string userId;
  Text pembayaranId;
  Text action;
  Text catatan;
};
CVV_RECORD(OfflineVerification, notaId, userId, pembayaranId, action, catatan)

Result<json::Json> verify_offline_payment(Services& services, const OfflineVerification& v);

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

// Credit given to suppliers (kredit) and the ledger of debts and receivables (utang piutang).
// A credit is kept locally too and can be saved or deleted offline; the ledger lives on the
// server only, reached through the back end so that no page holds the bearer token for it.
#pragma once

#include "application/done.hpp"
#include "domain/value_objects/inputs.hpp"
#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <optional>
#include <string>

namespace cvv::application::credit {

// ---- supplier credit ----

// The fields of the credit and ledger writes that must hold their type whenever given (null is
// none), checked before anything is sent, stored or queued. A credit's date may come back from
// the server as a timestamp when an edit sends the stored record again.
struct KreditFields {
  std::optional<domain::RecordId> supplierId;
  std::optional<domain::DayOrTimestamp> tanggalKredit;
  std::optional<domain::Label> jenisKredit;
  std::optional<domain::Rupiah> nilaiAwal;
  std::optional<domain::Rupiah> totalTerpotong;
  std::optional<domain::Rupiah> sisa;
  std::optional<domain::Note> keterangan;
};
CVV_RECORD(KreditFields, supplierId, tanggalKredit, jenisKredit, nilaiAwal, totalTerpotong, sisa, keterangan)
struct UtangPiutangFields {
  std::optional<domain::Label> jenis;
  std::optional<domain::Label> pihakType;
  std::optional<domain::RecordId> pihakId;
  std::optional<domain::Label> pihakNama;
  std::optional<domain::Rupiah> nominalAwal;
  std::optional<domain::CalendarDate> tanggalTerjadi;
  std::optional<domain::CalendarDate> jatuhTempo;
  std::optional<domain::Note> keterangan;
};
CVV_RECORD(UtangPiutangFields, jenis, pihakType, pihakId, pihakNama, nominalAwal, tanggalTerjadi, jatuhTempo,
           keterangan)
struct CicilanFields {
  std::optional<domain::CalendarDate> tanggal;
  std::optional<domain::Rupiah> nominal;
  std::optional<domain::Note> catatan;
};
CVV_RECORD(CicilanFields, tanggal, nominal, catatan)

std::string kredits_endpoint(const std::optional<json::Json>& filters);
Result<json::Json> get_kredits(Services& services, const std::optional<std::string>& id,
                               const std::optional<json::Json>& filters);
Result<json::Json> save_kredit(Services& services, const json::Json& data);
// {"success": true, "message"}: deleted on the server, or locally with the deletion queued
// because the server could not be reached. A refusal or an ended session changes nothing.
Result<Done> delete_kredit(Services& services, const std::string& kredit_id);

// ---- debts and receivables ----

// The server's answer as the ledger screen reads it: {"data": [entries], "meta"?}.
std::string utang_piutang_path(const std::optional<json::Json>& filters);
Result<json::Json> get_utang_piutang(Services& services, const std::optional<json::Json>& filters);
// One entry with its instalments (`pembayaran`).
Result<json::Json> get_utang_piutang_detail(Services& services, const std::string& id);
// `key`: the idempotency key of the user's action.
Result<json::Json> create_utang_piutang(Services& services, const json::Json& data,
                                        const std::optional<std::string>& key = {});
Result<json::Json> delete_utang_piutang(Services& services, const std::string& id);
// The entry after the instalment; its `status` tells whether it is paid off.
Result<json::Json> add_cicilan_utang_piutang(Services& services, const std::string& id, const json::Json& data,
                                             const std::optional<std::string>& key = {});
Result<json::Json> delete_cicilan_utang_piutang(Services& services, const std::string& id,
                                                const std::string& cicilan_id);

}  // namespace cvv::application::credit

// The members of the master-data command families, one row of constants each: the command, the
// local table, the REST path, the log tag, and for reads the filter keys written into the query.
#pragma once

#include "application/list_filters.hpp"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace cvv::application::master_data {

using application::Accept;
using application::FilterKey;

enum class List {
  Suppliers,
  BankAccounts,
  Perusahaan,
  Mills,
  JenisPotongan,
  HargaTbs,
  HargaBrondolan,
  HargaBeratMentah
};
enum class Current { HargaTbs, HargaBrondolan, HargaBeratMentah };

struct ListKind {
  List id;
  std::string_view command;
  std::string_view table;
  std::string_view path;            // without the leading "/"
  std::string_view tag;             // log tag; empty: the read logs nothing
  std::string_view words;           // how the entry line names the read
  std::string_view command_tag;     // a first line naming the command and the id; empty: none
  std::string_view single_query;    // query of the lookup by id; empty: none
  std::span<const FilterKey> keys;  // in the order they are written into the query
  bool unnoted_delivery_filter = false;
};

struct CurrentKind {
  Current id;
  std::string_view command;
  std::string_view table;
  std::string_view path;
  std::string_view tag;
  std::string_view words;
};

// The writes; the right each needs is its table's (application/permissions.hpp).
enum class Save { Supplier, BankAccount, Mill, Perusahaan, JenisPotongan };
enum class PriceSave { HargaTbs, HargaBrondolan, HargaBeratMentah };
enum class Delete {
  Supplier,
  BankAccount,
  JenisPotongan,
  HargaTbs,
  HargaBrondolan,
  HargaBeratMentah,
  Mill,
  Perusahaan,
  MillPajakRate
};

// What a save's entry line shows of the record besides its id.
enum class SaveLog { None, IdOnly, IdAndKode, IdAndNama };

struct SaveKind {
  Save id;
  std::string_view command;
  std::string_view table;
  std::string_view path;  // without the leading "/"
  std::string_view tag;
  SaveLog log = SaveLog::None;
  bool result_lines = false;  // a line after the save: succeeded, or failed with the text
};

struct PriceSaveKind {
  PriceSave id;
  std::string_view command;
  std::string_view table;
  std::string_view path;  // the server's write path, without the leading "/"
  std::string_view tag;
  bool signed_lines;   // a success line, and the failure line marked
  bool fallback_line;  // a line saying the save goes to the local copy and the queue
};

struct DeleteKind {
  Delete id;
  std::string_view command;
  std::string_view key;  // the argument holding the id
  std::string_view table;
  std::string_view path;  // followed by "/" and the id
  std::string_view tag;
  std::string_view server_message;  // after the server deleted it
  std::string_view queued_message;  // after the local delete was queued
  bool entry_line = true;
  bool queue_time = true;      // the queued change carries the deletion time besides the id
  bool fallback_words = true;  // the failure line says the delete goes to the queue
  bool detach_mills = false;   // the company's mills lose their company locally
};

namespace kinds {

using A = Accept;

inline constexpr FilterKey kSupplierKeys[]{{"page", A::WholeNumber},    {"limit", A::WholeNumber},
                                           {"search", A::NonEmptyText}, {"sortBy", A::Text},
                                           {"sortOrder", A::Text},      {"isActive", A::Flag},
                                           {"hasKredit", A::Flag},      {"hasReflasBelumDinota", A::Flag}};
inline constexpr FilterKey kBankAccountKeys[]{{"page", A::WholeNumber},
                                              {"limit", A::WholeNumber},
                                              {"sortBy", A::Text},
                                              {"sortOrder", A::Text},
                                              {"isActive", A::Flag}};
inline constexpr FilterKey kPerusahaanKeys[]{{"page", A::WholeNumber},
                                             {"limit", A::WholeNumber},
                                             {"search", A::NonEmptyText},
                                             {"isActive", A::Flag},
                                             {"includeMills", A::Flag}};
inline constexpr FilterKey kMillKeys[]{{"page", A::WholeNumber}, {"limit", A::WholeNumber}, {"search", A::NonEmptyText},
                                       {"sortBy", A::Text},      {"sortOrder", A::Text},    {"isActive", A::Flag}};
inline constexpr FilterKey kJenisPotonganKeys[]{{"page", A::WholeNumber}, {"limit", A::WholeNumber},
                                                {"sortBy", A::Text},      {"sortOrder", A::Text},
                                                {"isActive", A::Flag},    {"isDefault", A::Flag}};
inline constexpr FilterKey kPriceKeys[]{{"page", A::WholeNumber}, {"limit", A::WholeNumber}, {"sortBy", A::Text},
                                        {"sortOrder", A::Text},   {"tanggalFrom", A::Text},  {"tanggalTo", A::Text},
                                        {"millId", A::Text}};
// The raw-weight prices are not sorted by the caller.
inline constexpr FilterKey kRawWeightPriceKeys[]{{"page", A::WholeNumber},
                                                 {"limit", A::WholeNumber},
                                                 {"tanggalFrom", A::Text},
                                                 {"tanggalTo", A::Text},
                                                 {"millId", A::Text}};

inline constexpr std::array<ListKind, 8> kLists{{
    {List::Suppliers, "get_suppliers", "suppliers", "suppliers", "SUPPLIER-QUERY", "Get suppliers", "", "",
     kSupplierKeys, true},
    {List::BankAccounts, "get_bank_accounts", "bank_accounts", "bank-accounts", "BANK-ACCOUNT-QUERY",
     "Get bank accounts", "", "", kBankAccountKeys},
    // A company is looked up with its mills, so that an edit starts from the mills it has.
    {List::Perusahaan, "get_perusahaan", "perusahaan", "perusahaan", "PERUSAHAAN-QUERY", "Get perusahaan", "PERUSAHAAN",
     "includeMills=true", kPerusahaanKeys},
    {List::Mills, "get_mills", "mills", "mills", "MILL-QUERY", "Get mills", "MILL", "", kMillKeys},
    {List::JenisPotongan, "get_jenis_potongan", "jenis_potongans", "jenis-potongans", "JENIS-POTONGAN-QUERY",
     "Get jenis potongan", "", "", kJenisPotonganKeys},
    {List::HargaTbs, "get_harga_tbs", "harga_tbs", "harga-tbs", "HARGA-TBS-QUERY", "Get harga TBS", "", "", kPriceKeys},
    {List::HargaBrondolan, "get_harga_brondolan", "harga_brondolan", "harga-brondolan", "HARGA-BRONDOLAN-QUERY",
     "Get harga Brondolan", "", "", kPriceKeys},
    {List::HargaBeratMentah, "get_harga_berat_mentah", "harga_berat_mentah", "harga-berat-mentah", "", "", "", "",
     kRawWeightPriceKeys},
}};

inline constexpr std::array<CurrentKind, 3> kCurrents{{
    {Current::HargaTbs, "get_current_harga_tbs", "harga_tbs", "harga-tbs/current", "HARGA-TBS-QUERY",
     "Get current harga TBS"},
    {Current::HargaBrondolan, "get_current_harga_brondolan", "harga_brondolan", "harga-brondolan/current",
     "HARGA-BRONDOLAN-QUERY", "Get current harga Brondolan"},
    {Current::HargaBeratMentah, "get_current_harga_berat_mentah", "harga_berat_mentah", "harga-berat-mentah/current",
     "", ""},
}};

inline constexpr std::array<SaveKind, 5> kSaves{{
    {Save::Supplier, "save_supplier", "suppliers", "suppliers", "SUPPLIER-COMMAND", SaveLog::IdOnly, true},
    {Save::BankAccount, "save_bank_account", "bank_accounts", "bank-accounts", "BANK-ACCOUNT"},
    {Save::Mill, "save_mill", "mills", "mills", "MILL", SaveLog::IdAndKode},
    {Save::Perusahaan, "save_perusahaan", "perusahaan", "perusahaan", "PERUSAHAAN", SaveLog::IdAndNama},
    {Save::JenisPotongan, "save_jenis_potongan", "jenis_potongans", "jenis-potongans", "JENIS-POTONGAN"},
}};

inline constexpr std::array<PriceSaveKind, 3> kPriceSaves{{
    {PriceSave::HargaTbs, "save_harga_tbs", "harga_tbs", "masters/harga-tbs", "HARGA-TBS", true, false},
    {PriceSave::HargaBrondolan, "save_harga_brondolan", "harga_brondolan", "masters/harga-brondolan", "HARGA-BRONDOLAN",
     true, true},
    {PriceSave::HargaBeratMentah, "save_harga_berat_mentah", "harga_berat_mentah", "masters/harga-berat-mentah",
     "HARGA-BERAT-MENTAH", false, false},
}};

inline constexpr std::array<DeleteKind, 9> kDeletes{{
    {Delete::Supplier, "delete_supplier", "supplierId", "suppliers", "suppliers", "SUPPLIER",
     "Supplier deleted successfully via API", "Supplier deleted locally (queued for sync)"},
    {Delete::BankAccount, "delete_bank_account", "bankAccountId", "bank_accounts", "bank-accounts", "BANK-ACCOUNT",
     "Bank account deleted successfully via API", "Bank account deleted locally (queued for sync)"},
    {Delete::JenisPotongan, "delete_jenis_potongan", "jenisPotonganId", "jenis_potongans", "jenis-potongans",
     "JENIS-POTONGAN", "Jenis potongan deleted successfully via API",
     "Jenis potongan deleted locally (queued for sync)"},
    {Delete::HargaTbs, "delete_harga_tbs", "hargaTbsId", "harga_tbs", "masters/harga-tbs", "HARGA-TBS",
     "Harga TBS deleted successfully via API", "Harga TBS deleted locally (queued for sync)"},
    {Delete::HargaBrondolan, "delete_harga_brondolan", "hargaBrondolanId", "harga_brondolan", "masters/harga-brondolan",
     "HARGA-BRONDOLAN", "Harga Brondolan deleted successfully via API",
     "Harga Brondolan deleted locally (queued for sync)"},
    {Delete::HargaBeratMentah, "delete_harga_berat_mentah", "hargaBeratMentahId", "harga_berat_mentah",
     "masters/harga-berat-mentah", "HARGA-BERAT-MENTAH", "Harga Berat Mentah deleted successfully via API",
     "Harga Berat Mentah deleted locally (queued for sync)", false, true, false},
    {Delete::Mill, "delete_mill", "millId", "mills", "mills", "MILL", "Mill deleted successfully",
     "Mill deleted successfully (queued for sync)", true, false},
    {Delete::Perusahaan, "delete_perusahaan", "perusahaanId", "perusahaan", "perusahaan", "PERUSAHAAN",
     "Perusahaan deleted successfully", "Perusahaan deleted successfully (queued for sync)", true, false, true, true},
    {Delete::MillPajakRate, "delete_mill_pajak_rate", "rateId", "mill_pajak_rates", "masters/mill-pajak-rates",
     "MILL-PAJAK-RATE", "Tarif pajak mill deleted via API", "Tarif pajak mill deleted locally (queued for sync)",
     false},
}};

}  // namespace kinds

constexpr const ListKind& list_kind(List id) { return kinds::kLists[static_cast<std::size_t>(id)]; }
constexpr const CurrentKind& current_kind(Current id) { return kinds::kCurrents[static_cast<std::size_t>(id)]; }
constexpr std::span<const ListKind> list_kinds() { return kinds::kLists; }
constexpr const SaveKind& save_kind(Save id) { return kinds::kSaves[static_cast<std::size_t>(id)]; }
constexpr const PriceSaveKind& price_save_kind(PriceSave id) {
  return kinds::kPriceSaves[static_cast<std::size_t>(id)];
}
constexpr const DeleteKind& delete_kind(Delete id) { return kinds::kDeletes[static_cast<std::size_t>(id)]; }
constexpr std::span<const DeleteKind> delete_kinds() { return kinds::kDeletes; }
constexpr std::span<const CurrentKind> current_kinds() { return kinds::kCurrents; }

// Each row sits at the place of its id.
static_assert([] {
  for (std::size_t i = 0; i < kinds::kLists.size(); ++i)
    if (static_cast<std::size_t>(kinds::kLists[i].id) != i) return false;
  for (std::size_t i = 0; i < kinds::kCurrents.size(); ++i)
    if (static_cast<std::size_t>(kinds::kCurrents[i].id) != i) return false;
  for (std::size_t i = 0; i < kinds::kSaves.size(); ++i)
    if (static_cast<std::size_t>(kinds::kSaves[i].id) != i) return false;
  for (std::size_t i = 0; i < kinds::kPriceSaves.size(); ++i)
    if (static_cast<std::size_t>(kinds::kPriceSaves[i].id) != i) return false;
  for (std::size_t i = 0; i < kinds::kDeletes.size(); ++i)
    if (static_cast<std::size_t>(kinds::kDeletes[i].id) != i) return false;
  return true;
}());

}  // namespace cvv::application::master_data

// The members of the master-data read families, one row of constants each: the command, the
// local table, the REST path, the log tag and the filter keys written into the query.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace cvv::application::master_data {

// Which JSON values a filter key takes; any other value is left out without an error.
enum class Accept {
  WholeNumber,   // a JSON integer of 0 or more
  NonEmptyText,  // text that is not empty
  Text,          // any text, the empty one included
  Flag,          // a JSON boolean
};

struct FilterKey {
  std::string_view key;
  Accept accept;
};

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

}  // namespace kinds

constexpr const ListKind& list_kind(List id) { return kinds::kLists[static_cast<std::size_t>(id)]; }
constexpr const CurrentKind& current_kind(Current id) { return kinds::kCurrents[static_cast<std::size_t>(id)]; }
constexpr std::span<const ListKind> list_kinds() { return kinds::kLists; }
constexpr std::span<const CurrentKind> current_kinds() { return kinds::kCurrents; }

// Each row sits at the place of its id.
static_assert([] {
  for (std::size_t i = 0; i < kinds::kLists.size(); ++i)
    if (static_cast<std::size_t>(kinds::kLists[i].id) != i) return false;
  for (std::size_t i = 0; i < kinds::kCurrents.size(); ++i)
    if (static_cast<std::size_t>(kinds::kCurrents[i].id) != i) return false;
  return true;
}());

}  // namespace cvv::application::master_data

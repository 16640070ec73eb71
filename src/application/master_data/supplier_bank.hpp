// A supplier's bank accounts: rows of the shared `bank_accounts` table, tied to the supplier by
// live rows of `supplier_bank_accounts`, one of them primary. Each command is one transaction
// on the local store and queues its changes for the server like any offline write.
#pragma once

#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <optional>
#include <string>

namespace cvv::application::master_data {

// The supplier's live accounts, primary first, then by bank name.
Result<json::Json> supplier_bank_accounts(Services& services, const std::string& supplier_id);

// The arguments of add_supplier_bank_account, under the keys the pages send.
struct NewBankAccount {
  std::string supplierId;
  std::string namaBank;
  std::string noRekening;
  std::string atasNama;
  std::optional<bool> isPrimary;  // none: not primary
};
CVV_RECORD(NewBankAccount, supplierId, namaBank, noRekening, atasNama, isPrimary)
// The new account's id.
Result<std::string> add_supplier_bank_account(Services& services, const NewBankAccount& account);
Result<void> set_supplier_primary_bank_account(Services& services, const std::string& supplier_id,
                                               const std::string& bank_account_id);
// Unlinks the account; the account itself goes when no live link to it remains.
Result<void> remove_supplier_bank_account(Services& services, const std::string& supplier_id,
                                          const std::string& bank_account_id);
// The bank details kept on supplier rows, moved into accounts for suppliers that have none yet.
Result<std::string> migrate_supplier_bank_accounts(Services& services);

}  // namespace cvv::application::master_data

// Purchase receipts (nota): creation, the list and detail read, the approval cycle, edits,
// items, corrections and the print mark. The server decides every status and total; these use
// cases check what can be checked here, send one request, answer the server's nota unchanged
// and keep the local copy current. Only the deletion and the reads work without the server.
#pragma once

#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <optional>
#include <string>
#include <vector>

namespace cvv::application::nota {

// A nota names at most this many deliveries (its deductions: online::kMaxDeductions).
inline constexpr std::size_t kMaxRows = 500;

// The idempotency key of the user's action (none: each write gets its own).
using ActionKey = std::optional<std::string>;

Result<json::Json> create_nota(Services& services, const json::Json& args, const ActionKey& key = {});

// The endpoint of a list read: "notas", or "notas?" and the accepted filters in their fixed order.
std::string notas_endpoint(const std::optional<json::Json>& filters);
Result<json::Json> get_notas(Services& services, const std::optional<std::string>& id,
                             const std::optional<json::Json>& filters);

// `updated_at` is the nota's `updatedAt` as the approver saw it: the server refuses the approval
// when the nota has changed since.
Result<json::Json> approve_nota(Services& services, const std::string& nota_id, const std::string& user_id,
                                const std::optional<std::string>& catatan,
                                const std::optional<std::string>& updated_at = {}, const ActionKey& key = {});
Result<json::Json> reject_nota(Services& services, const std::string& nota_id, const std::string& user_id,
                               const std::string& catatan, const ActionKey& key = {});
Result<json::Json> request_revision_nota(Services& services, const std::string& nota_id, const std::string& user_id,
                                         const std::string& catatan, const ActionKey& key = {});
Result<json::Json> submit_revision_nota(Services& services, const std::string& nota_id, const std::string& user_id,
                                        const ActionKey& key = {});
Result<json::Json> mark_approval_complete(Services& services, const std::string& nota_id, const std::string& user_id,
                                          const ActionKey& key = {});

Result<json::Json> update_nota(Services& services, const std::string& nota_id, const json::Json& data);
Result<json::Json> delete_nota(Services& services, const std::string& nota_id);

Result<json::Json> add_nota_items(Services& services, const std::string& nota_id,
                                  const std::vector<std::string>& reflas_ids);
Result<json::Json> remove_nota_item(Services& services, const std::string& nota_id, const std::string& item_id);

Result<json::Json> koreksi_add_items(Services& services, const std::string& nota_id,
                                     const std::vector<std::string>& reflas_ids,
                                     const std::optional<std::string>& catatan, const ActionKey& key = {});
Result<json::Json> koreksi_remove_item(Services& services, const std::string& nota_id, const std::string& item_id,
                                       const std::optional<std::string>& catatan, const ActionKey& key = {});
Result<json::Json> koreksi_metode_pembayaran(Services& services, const std::string& nota_id,
                                             const std::string& pembayaran_id, const std::string& metode_bayar_baru,
                                             const std::optional<std::string>& bank_account_id,
                                             const std::string& catatan, const ActionKey& key = {});
Result<json::Json> get_koreksi_history(Services& services, const std::string& nota_id);

Result<json::Json> mark_nota_printed(Services& services, const std::string& nota_id);

}  // namespace cvv::application::nota

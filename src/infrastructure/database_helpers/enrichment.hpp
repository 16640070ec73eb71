// Related records kept beside the rows they belong to: a supplier's default incentives, a
// nota's supplier and approval steps. What comes from the server is stored; local rows are
// given the related rows back, so that a screen shows them offline too.
#pragma once

#include "infrastructure/database/pool.hpp"
#include "support/error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvv::db {

// Replaces the supplier's rows in supplier_default_insentif by the list (no list: nothing is
// touched). Elements that are not objects are passed over; a row that cannot be stored is
// logged and the others still are. Never fails.
void persist_supplier_default_insentif_from_api(Pool& store, std::string_view supplier_id,
                                                const std::optional<std::vector<json::Json>>& list);
// The same on a connection the caller holds, inside the caller's transaction.
void persist_supplier_default_insentif_from_api(Connection& c, std::string_view supplier_id,
                                                const std::optional<std::vector<json::Json>>& list);

// Each sets one key on every object row, in place, and fails at the first read that fails.
// `supplierDefaultInsentif`: the supplier's live incentive rows, oldest first.
Result<void> attach_supplier_default_insentif_from_local(Pool& store, Rows& rows);
// `supplier`: the nota's live supplier row, or null.
Result<void> attach_supplier_to_notas_from_local(Pool& store, Rows& rows);
// `approvals`: the nota's live approval rows in ascending `urutan`.
Result<void> attach_approvals_to_notas_from_local(Pool& store, Rows& rows);
// `pembayaran`: the nota's live payment rows in ascending `urutan` (none without the table), so
// that a nota read offline still shows what was paid on it.
Result<void> attach_payments_to_notas_from_local(Pool& store, Rows& rows);

// The default incentives carried by a supplier record from the server: `supplierDefaultInsentif`,
// else `_embed.supplierDefaultInsentif`; only an array counts.
std::optional<std::vector<json::Json>> supplier_default_insentif_of(const json::Json& record);

}  // namespace cvv::db

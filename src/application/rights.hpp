// The right each write of a business table needs, by table and action: the commands that write
// a table and a change queued for it ask here, so a queued change needs exactly the right of the
// command that makes it. A table not listed here is written by no client.
#pragma once

#include "application/payment/rules.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace cvv::application::rights {

enum class Action { Create, Update, Delete };

struct TableRights {
  std::string_view table;
  std::string_view create;  // empty: no client creates its records
  std::string_view update;
  std::string_view remove;
};

inline constexpr std::array<TableRights, 12> kTableRights{{
    {"suppliers", "supplier:create", "supplier:update", "supplier:delete"},
    {"bank_accounts", "bank-account:create", "bank-account:update", "bank-account:delete"},
    {"mills", "mill:create", "mill:update", "mill:delete"},
    {"perusahaan", "perusahaan:create", "perusahaan:update", "perusahaan:delete"},
    // Deduction types have no menu entry; they are master data like the rest.
    {"jenis_potongans", "master:manage", "master:manage", "master:manage"},
    {"harga_tbs", "harga-tbs:create", "harga-tbs:update", "harga-tbs:delete"},
    {"harga_brondolan", "harga-brondolan:create", "harga-brondolan:update", "harga-brondolan:delete"},
    {"harga_berat_mentah", "harga-berat-mentah:create", "harga-berat-mentah:update", "harga-berat-mentah:delete"},
    // A supplier's own accounts are part of the supplier.
    {"supplier_bank_accounts", "supplier:update", "supplier:update", "supplier:update"},
    {"kredits", payment::kPayRight, payment::kPayRight, payment::kPayRight},
    {"notas", "nota:create", "nota:update", "nota:delete"},
    // Deliveries entered in bulk while offline wait as one queued entry.
    {"reflas_bulk", "reflas:create", "", ""},
}};

// The right, or nothing when no client makes that write.
constexpr std::optional<std::string_view> right_for(std::string_view table, Action action) {
  for (const auto& t : kTableRights) {
    if (t.table != table) continue;
    const std::string_view r = action == Action::Create ? t.create : action == Action::Update ? t.update : t.remove;
    if (r.empty()) return std::nullopt;
    return r;
  }
  return std::nullopt;
}

// The queue's operation words: "INSERT", "UPDATE", "DELETE".
constexpr std::optional<Action> action_of_operation(std::string_view operation) {
  if (operation == "INSERT") return Action::Create;
  if (operation == "UPDATE") return Action::Update;
  if (operation == "DELETE") return Action::Delete;
  return std::nullopt;
}

}  // namespace cvv::application::rights

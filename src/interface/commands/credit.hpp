// The supplier credit commands and the debts-and-receivables ledger.
#pragma once

#include "infrastructure/services.hpp"
#include "support/json.hpp"

#include <expected>
#include <optional>
#include <string>

namespace cvv::interface::credit {

using Answer = std::expected<json::Json, std::string>;
using Text = std::optional<std::string>;

Answer get_kredits(Services& s, Text id, std::optional<json::Json> filters);
Answer save_kredit(Services& s, json::Json data);

Answer get_utang_piutang(Services& s, std::optional<json::Json> filters);
Answer get_utang_piutang_detail(Services& s, std::string utang_piutang_id);
Answer create_utang_piutang(Services& s, json::Json data, Text idempotency_key);
Answer delete_utang_piutang(Services& s, std::string utang_piutang_id);
Answer add_cicilan_utang_piutang(Services& s, std::string utang_piutang_id, json::Json data, Text idempotency_key);
Answer delete_cicilan_utang_piutang(Services& s, std::string utang_piutang_id, std::string cicilan_id);

}  // namespace cvv::interface::credit

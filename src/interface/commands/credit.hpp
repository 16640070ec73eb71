// The supplier credit commands and the debts-and-receivables ledger.
#pragma once

#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <expected>
#include <optional>
#include <string>

namespace cvv::interface::credit {

using JsonAnswer = Answer<json::Json>;
using Text = std::optional<std::string>;

// Both arguments may be absent or given together; the definition hands them on as they are and
// does not choose between them.
JsonAnswer get_kredits(Services& s, Text id, std::optional<json::Json> filters);
JsonAnswer save_kredit(Services& s, json::Json data);

JsonAnswer get_utang_piutang(Services& s, std::optional<json::Json> filters);
JsonAnswer get_utang_piutang_detail(Services& s, std::string utang_piutang_id);
// A missing idempotency_key is accepted and passed on as nullopt; this layer makes up no key of
// its own.
JsonAnswer create_utang_piutang(Services& s, json::Json data, Text idempotency_key);
JsonAnswer delete_utang_piutang(Services& s, std::string utang_piutang_id);
// The optional key comes last, as in create_utang_piutang, and is handed on the same way.
JsonAnswer add_cicilan_utang_piutang(Services& s, std::string utang_piutang_id, json::Json data, Text idempotency_key);
JsonAnswer delete_cicilan_utang_piutang(Services& s, std::string utang_piutang_id, std::string cicilan_id);

}  // namespace cvv::interface::credit

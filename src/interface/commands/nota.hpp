// The nota commands: each reads its keys, runs one use case and answers its result.
#pragma once

#include "infrastructure/services.hpp"
#include "support/json.hpp"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace cvv::interface::nota {

using Answer = std::expected<json::Json, std::string>;
using Ids = std::vector<std::string>;
using Text = std::optional<std::string>;

Answer create_nota(Services& s, json::Json args, Text idempotency_key);
Answer get_notas(Services& s, Text id, std::optional<json::Json> filters);
Answer approve_nota(Services& s, std::string nota_id, std::string user_id, Text catatan, Text updated_at,
                    Text idempotency_key);
Answer reject_nota(Services& s, std::string nota_id, std::string user_id, std::string catatan, Text idempotency_key);
Answer request_revision_nota(Services& s, std::string nota_id, std::string user_id, std::string catatan,
                             Text idempotency_key);
Answer submit_revision_nota(Services& s, std::string nota_id, std::string user_id, Text idempotency_key);
Answer mark_approval_complete(Services& s, std::string nota_id, std::string user_id, Text idempotency_key);
Answer update_nota(Services& s, std::string nota_id, json::Json data);
Answer delete_nota(Services& s, std::string nota_id);
Answer add_nota_items(Services& s, std::string nota_id, Ids reflas_ids);
Answer remove_nota_item(Services& s, std::string nota_id, std::string item_id);
Answer koreksi_add_items(Services& s, std::string nota_id, Ids reflas_ids, Text catatan, Text idempotency_key);
Answer koreksi_remove_item(Services& s, std::string nota_id, std::string item_id, Text catatan, Text idempotency_key);
Answer koreksi_metode_pembayaran(Services& s, std::string nota_id, std::string pembayaran_id,
                                 std::string metode_bayar_baru, Text bank_account_id, std::string catatan,
                                 Text idempotency_key);
Answer get_koreksi_history(Services& s, std::string nota_id);
Answer mark_nota_printed(Services& s, std::string nota_id);

}  // namespace cvv::interface::nota

// The nota commands read by key: each reads its keys, runs one use case and answers its result.
// The creation, the approval cycle and the corrections are bound to their use cases, whose
// records are their arguments (application/nota/nota.hpp).
#pragma once

#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"
#include "support/json_text.hpp"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace cvv::interface::nota {

using JsonAnswer = Answer<json::Json>;
using Ids = std::vector<std::string>;
using Text = std::optional<std::string>;

Answer<json::Text> get_notas(Services& s, Text id, std::optional<json::Json> filters);
JsonAnswer update_nota(Services& s, std::string nota_id, json::Json data);
JsonAnswer add_nota_items(Services& s, std::string nota_id, Ids reflas_ids);
JsonAnswer remove_nota_item(Services& s, std::string nota_id, std::string item_id);
JsonAnswer get_koreksi_history(Services& s, std::string nota_id);
JsonAnswer mark_nota_printed(Services& s, std::string nota_id);

}  // namespace cvv::interface::nota

/*
 * Passes the nota commands to application::nota, one use case each, and answers the result. Ids
 * and JSON bodies go on without a check here, so a refusal is the use case's own error.
 */
#include "interface/commands/nota.hpp"

#include "application/nota/nota.hpp"
#include "interface/commands/answer.hpp"

namespace cvv::interface::nota {

namespace app = application::nota;

// Answers json::Text where the other commands answer json::Json; answer() keeps the use case's
// type, so the two must change together.
Answer<json::Text> get_notas(Services& s, Text id, std::optional<json::Json> filters) {
  return answer(app::get_notas(s, id, filters));
}
JsonAnswer update_nota(Services& s, std::string nota_id, json::Json data) {
  return answer(app::update_nota(s, nota_id, data));
}
JsonAnswer add_nota_items(Services& s, std::string nota_id, Ids reflas_ids) {
  return answer(app::add_nota_items(s, nota_id, reflas_ids));
}
JsonAnswer remove_nota_item(Services& s, std::string nota_id, std::string item_id) {
  return answer(app::remove_nota_item(s, nota_id, item_id));
}
JsonAnswer get_koreksi_history(Services& s, std::string nota_id) {
  return answer(app::get_koreksi_history(s, nota_id));
}
JsonAnswer mark_nota_printed(Services& s, std::string nota_id) { return answer(app::mark_nota_printed(s, nota_id)); }

}  // namespace cvv::interface::nota

#include "interface/commands/nota.hpp"

#include "application/nota/nota.hpp"
#include "interface/commands/answer.hpp"

namespace cvv::interface::nota {

namespace app = application::nota;

Answer create_nota(Services& s, json::Json args, Text key) { return answer(app::create_nota(s, args, key)); }
Answer get_notas(Services& s, Text id, std::optional<json::Json> filters) {
  return answer(app::get_notas(s, id, filters));
}
Answer approve_nota(Services& s, std::string nota_id, std::string user_id, Text catatan, Text updated_at, Text key) {
  return answer(app::approve_nota(s, nota_id, user_id, catatan, updated_at, key));
}
Answer reject_nota(Services& s, std::string nota_id, std::string user_id, std::string catatan, Text key) {
  return answer(app::reject_nota(s, nota_id, user_id, catatan, key));
}
Answer request_revision_nota(Services& s, std::string nota_id, std::string user_id, std::string catatan, Text key) {
  return answer(app::request_revision_nota(s, nota_id, user_id, catatan, key));
}
Answer submit_revision_nota(Services& s, std::string nota_id, std::string user_id, Text key) {
  return answer(app::submit_revision_nota(s, nota_id, user_id, key));
}
Answer mark_approval_complete(Services& s, std::string nota_id, std::string user_id, Text key) {
  return answer(app::mark_approval_complete(s, nota_id, user_id, key));
}
Answer update_nota(Services& s, std::string nota_id, json::Json data) {
  return answer(app::update_nota(s, nota_id, data));
}
Answer delete_nota(Services& s, std::string nota_id) { return answer(app::delete_nota(s, nota_id)); }
Answer add_nota_items(Services& s, std::string nota_id, Ids reflas_ids) {
  return answer(app::add_nota_items(s, nota_id, reflas_ids));
}
Answer remove_nota_item(Services& s, std::string nota_id, std::string item_id) {
  return answer(app::remove_nota_item(s, nota_id, item_id));
}
Answer koreksi_add_items(Services& s, std::string nota_id, Ids reflas_ids, Text catatan, Text key) {
  return answer(app::koreksi_add_items(s, nota_id, reflas_ids, catatan, key));
}
Answer koreksi_remove_item(Services& s, std::string nota_id, std::string item_id, Text catatan, Text key) {
  return answer(app::koreksi_remove_item(s, nota_id, item_id, catatan, key));
}
Answer koreksi_metode_pembayaran(Services& s, std::string nota_id, std::string pembayaran_id,
                                 std::string metode_bayar_baru, Text bank_account_id, std::string catatan, Text key) {
  return answer(
      app::koreksi_metode_pembayaran(s, nota_id, pembayaran_id, metode_bayar_baru, bank_account_id, catatan, key));
}
Answer get_koreksi_history(Services& s, std::string nota_id) { return answer(app::get_koreksi_history(s, nota_id)); }
Answer mark_nota_printed(Services& s, std::string nota_id) { return answer(app::mark_nota_printed(s, nota_id)); }

}  // namespace cvv::interface::nota

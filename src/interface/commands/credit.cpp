#include "interface/commands/credit.hpp"

#include "application/credit/credit.hpp"
#include "interface/commands/answer.hpp"

namespace cvv::interface::credit {

namespace app = application::credit;

Answer get_kredits(Services& s, Text id, std::optional<json::Json> filters) {
  return answer(app::get_kredits(s, id, filters));
}
Answer save_kredit(Services& s, json::Json data) { return answer(app::save_kredit(s, data)); }

Answer get_utang_piutang(Services& s, std::optional<json::Json> filters) {
  return answer(app::get_utang_piutang(s, filters));
}
Answer get_utang_piutang_detail(Services& s, std::string utang_piutang_id) {
  return answer(app::get_utang_piutang_detail(s, utang_piutang_id));
}
Answer create_utang_piutang(Services& s, json::Json data, Text key) {
  return answer(app::create_utang_piutang(s, data, key));
}
Answer delete_utang_piutang(Services& s, std::string utang_piutang_id) {
  return answer(app::delete_utang_piutang(s, utang_piutang_id));
}
Answer add_cicilan_utang_piutang(Services& s, std::string utang_piutang_id, json::Json data, Text key) {
  return answer(app::add_cicilan_utang_piutang(s, utang_piutang_id, data, key));
}
Answer delete_cicilan_utang_piutang(Services& s, std::string utang_piutang_id, std::string cicilan_id) {
  return answer(app::delete_cicilan_utang_piutang(s, utang_piutang_id, cicilan_id));
}

}  // namespace cvv::interface::credit

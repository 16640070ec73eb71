/*
 * Forwards the credit and ledger commands to application::credit, one use case per function. Ids,
 * filters and JSON bodies go on without a check at this layer, so a rejection comes from the use
 * case as a failed Result, which answer() turns into the IpcFailure the page receives.
 */
#include "interface/commands/credit.hpp"

#include "application/credit/credit.hpp"
#include "interface/commands/answer.hpp"

namespace cvv::interface::credit {

namespace app = application::credit;

JsonAnswer get_kredits(Services& s, Text id, std::optional<json::Json> filters) {
  return answer(app::get_kredits(s, id, filters));
}
JsonAnswer save_kredit(Services& s, json::Json data) { return answer(app::save_kredit(s, data)); }

JsonAnswer get_utang_piutang(Services& s, std::optional<json::Json> filters) {
  return answer(app::get_utang_piutang(s, filters));
}
JsonAnswer get_utang_piutang_detail(Services& s, std::string utang_piutang_id) {
  return answer(app::get_utang_piutang_detail(s, utang_piutang_id));
}
JsonAnswer create_utang_piutang(Services& s, json::Json data, Text key) {
  return answer(app::create_utang_piutang(s, data, key));
}
JsonAnswer delete_utang_piutang(Services& s, std::string utang_piutang_id) {
  return answer(app::delete_utang_piutang(s, utang_piutang_id));
}
JsonAnswer add_cicilan_utang_piutang(Services& s, std::string utang_piutang_id, json::Json data, Text key) {
  return answer(app::add_cicilan_utang_piutang(s, utang_piutang_id, data, key));
}
// Both ids are plain strings: the ledger entry comes first and its cicilan second, and a swapped
// pair would still compile.
JsonAnswer delete_cicilan_utang_piutang(Services& s, std::string utang_piutang_id, std::string cicilan_id) {
  return answer(app::delete_cicilan_utang_piutang(s, utang_piutang_id, cicilan_id));
}

}  // namespace cvv::interface::credit

/*
 * Hands the read of deliveries to application::reflas, passing the optional id and filters on as
 * they came.
 */
#include "interface/commands/reflas.hpp"

#include "application/reflas/reflas.hpp"
#include "interface/commands/answer.hpp"

namespace cvv::interface::reflas {

namespace app = application::reflas;

JsonAnswer get_reflas(Services& s, std::optional<std::string> id, std::optional<json::Json> filters) {
  return answer(app::get_reflas(s, id, filters));
}

}  // namespace cvv::interface::reflas

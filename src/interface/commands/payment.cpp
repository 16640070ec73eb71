/*
 * Hands the payment list and the payment save to application::payment and turns each Result into
 * the page's answer through answer().
 */
#include "interface/commands/payment.hpp"

#include "application/payment/payment.hpp"
#include "interface/commands/answer.hpp"

namespace cvv::interface::payment {

namespace app = application::payment;

JsonAnswer get_pembayarans(Services& s, Text id, std::optional<json::Json> filters) {
  return answer(app::get_pembayarans(s, id, filters));
}

JsonAnswer save_pembayaran(Services& s, json::Json data) { return answer(app::save_pembayaran(s, data)); }

}  // namespace cvv::interface::payment

// The answer of a write that has nothing to give back but its sentence: {"message", "success"}.
// The members stand in the order the answer has always carried them (a free JSON object's
// sorted keys), so the pages read the same text as before it had a type.
#pragma once

#include "support/json.hpp"

#include <string>

namespace cvv::application {

struct Done {
  std::string message;
  bool success = true;
};
CVV_RECORD(Done, message, success)

}  // namespace cvv::application

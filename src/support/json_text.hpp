// JSON text already written (valid UTF-8), answered as it is: a long list crosses the IPC
// boundary without a JSON object per row.
#pragma once

#include "support/json.hpp"

#include <string>

namespace cvv::json {

struct Text {
  std::string text;
};

// Its text as it is: the writer made it valid UTF-8.
inline std::string to_text(const Text& value) { return value.text; }

}  // namespace cvv::json

// The delivery commands: the read of deliveries and the image upload every screen uses.
#pragma once

#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <expected>
#include <optional>
#include <string>

namespace cvv::interface::reflas {

using JsonAnswer = Answer<json::Json>;

JsonAnswer get_reflas(Services& s, std::optional<std::string> id, std::optional<json::Json> filters);

}  // namespace cvv::interface::reflas

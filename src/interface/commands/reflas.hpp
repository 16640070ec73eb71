// The delivery commands: the read of deliveries and the image upload every screen uses.
#pragma once

#include "infrastructure/services.hpp"
#include "support/json.hpp"

#include <expected>
#include <optional>
#include <string>

namespace cvv::interface::reflas {

using Answer = std::expected<json::Json, std::string>;

Answer get_reflas(Services& s, std::optional<std::string> id, std::optional<json::Json> filters);
Answer upload_image(Services& s, std::string image_type, std::string date, std::string file_name,
                    std::string file_content);

}  // namespace cvv::interface::reflas

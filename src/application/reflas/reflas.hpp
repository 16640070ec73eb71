// Deliveries to mills (reflas): the one read of them, and the upload through which every screen
// stores a photo or a document (online to the server, offline into the pending photo store).
#pragma once

#include "infrastructure/services.hpp"
#include "support/error.hpp"
#include "support/json.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace cvv::application::reflas {

// The endpoint of a list read: "reflas", or "reflas?" and the accepted filters in their fixed order.
std::string reflas_endpoint(const std::optional<json::Json>& filters);

// One delivery (an array of exactly one record) or one page of the list; from the server while
// it answers, else from the local copy.
Result<json::Json> get_reflas(Services& services, const std::optional<std::string>& id,
                              const std::optional<json::Json>& filters);

// The arguments of upload_image, under the keys the pages send.
struct Upload {
  std::string imageType;
  std::string date;
  std::string fileName;
  std::string fileContent;  // standard Base64, padded, no line breaks
};
CVV_RECORD(Upload, imageType, date, fileName, fileContent)

// The content type an upload is sent with, from the end of its file name (any case).
std::string_view upload_content_type(std::string_view file_name);

// {filename, url} from the server, or {filename, offline: true, url: "pending://{id}"} when the
// server cannot be reached.
Result<json::Json> upload_image(Services& services, const Upload& upload);

}  // namespace cvv::application::reflas

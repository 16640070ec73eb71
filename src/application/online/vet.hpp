// A free record that a save passes on as it came, checked first by a described record of the
// value types its known fields must have: the first value not of its type is refused with its
// sentence, before anything is sent, queued or stored.
#pragma once

#include "support/error.hpp"
#include "support/json.hpp"

#include <optional>

namespace cvv::application::online {

template <json::Record R>
std::optional<Error> vet(const json::Json& data) {
  auto read = json::decode<R>(data);
  if (!read) return Error::invalid_argument(std::move(read.error()));
  return std::nullopt;
}

}  // namespace cvv::application::online

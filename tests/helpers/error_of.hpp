// The error text of a result, or a marker when it succeeded: reading error() of a success is
// undefined, and a test must fail on it, not crash.
#pragma once

#include "support/error.hpp"

#include <expected>
#include <string>
#include <type_traits>

namespace cvv::test {

template <class T, class E>
std::string error_of(const std::expected<T, E>& r) {
  if (r) return "(succeeded)";
  if constexpr (std::is_same_v<E, Error>) return ipc_text(r.error());
  else return std::string(r.error());
}

}  // namespace cvv::test

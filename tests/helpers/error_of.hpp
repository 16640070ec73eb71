// The error text of a result, or a marker when it succeeded: reading error() of a success is
// undefined, and a test must fail on it, not crash.
#pragma once

#include <expected>
#include <string>

namespace cvv::test {

template <class T, class E>
std::string error_of(const std::expected<T, E>& r) {
  if (r) return "(succeeded)";
  return std::string(r.error());
}

}  // namespace cvv::test

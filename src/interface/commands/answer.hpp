// What an IPC command answers for a use case's result: the value, or the error's sentence. The
// kind stays behind: pages see the sentence only.
#pragma once

#include "support/error.hpp"

#include <expected>
#include <string>
#include <type_traits>
#include <utility>

namespace cvv::interface {

template <class T>
std::expected<T, std::string> answer(Result<T>&& r) {
  if (!r) return std::unexpected(ipc_text(r.error()));
  if constexpr (std::is_void_v<T>) return {};
  else return std::move(*r);
}

}  // namespace cvv::interface

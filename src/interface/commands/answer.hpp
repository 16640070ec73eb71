// What an IPC command answers for a use case's result: the value, or the error's sentence with
// its kind, which the pages decide by.
#pragma once

#include "infrastructure/services.hpp"
#include "support/error.hpp"

#include <expected>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace cvv::interface {

template <class T>
Answer<T> answer(Result<T>&& r) {
  if (!r) return std::unexpected(IpcFailure(r.error()));
  if constexpr (std::is_void_v<T>) return {};
  else return std::move(*r);
}

// A service the setup hook always fills. Missing, it is a wiring fault, answered as the failed
// call it is (the dispatcher turns the throw into the call's error), never a crash.
template <class T>
T& need(T* service, const char* what) {
  if (!service) throw std::logic_error(std::string("service not set up: ") + what);
  return *service;
}
template <class T>
T& need(const std::shared_ptr<T>& service, const char* what) {
  return need(service.get(), what);
}

// The local store, or why it could not be opened in the words the commands answer.
inline Answer<db::Pool*> store_of(Services& services) {
  if (services.store) return services.store.get();
  return std::unexpected(IpcFailure(
      services.store_error.empty() ? std::string("Failed to connect to database: not opened") : services.store_error,
      ErrorKind::LocalStore));
}

// Runs a use case on the local store; a store that could not be opened answers why.
template <class F>
auto on_store(Services& services, F&& f) -> decltype(answer(f(std::declval<db::Pool&>()))) {
  auto store = store_of(services);
  if (!store) return std::unexpected(store.error());
  return answer(f(**store));
}

}  // namespace cvv::interface

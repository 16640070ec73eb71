/*
 * Looks a call's name up in the sorted table and runs its entry, either on the calling thread or
 * in a closure handed to the runtime. Both routes pass through run_entry, which turns an exception
 * into a failure, so the reply is given a result either way. An unknown name leaves the call
 * untouched, and handle then answers it.
 */
#include "commands/dispatcher.hpp"

#include <algorithm>
#include <exception>
#include <memory>

namespace cvv::commands {

Dispatcher::Dispatcher(Runtime& runtime, Services& services, std::span<const Entry> table)
    : runtime_(runtime), services_(services), table_(table) {}

const Entry* Dispatcher::find(std::string_view name) const {
  // Binary search needs the table in entry_less order, shorter names first: "get_kas" stands
  // before "get_roles".
  auto it = std::lower_bound(table_.begin(), table_.end(), name,
                             [](const Entry& e, std::string_view n) { return entry_less(e.name, n); });
  if (it == table_.end() || it->name.size() != name.size() || it->name != name) return nullptr;
  return &*it;
}

std::string Dispatcher::not_found(std::string_view name) { return fmt::format("Command {} not found", name); }

ipc::Result run_entry(const Entry& entry, Services& services, ipc::Call& call) {
  try {
    return entry.run(services, call);
  } catch (const std::exception& e) {
    return std::unexpected(IpcFailure(e.what()));
  } catch (...) {
    return std::unexpected(IpcFailure("unknown error"));
  }
}

bool Dispatcher::dispatch(ipc::Call& call) const {
  const Entry* entry = find(call.name);
  if (!entry) return false;
  if (entry->mode == Mode::Immediate) {
    auto result = run_entry(*entry, services_, call);
    call.reply(std::move(result));
    return true;
  }
  // The task owns the call from here; it runs to its end even when the window is gone.
  auto owned = std::make_shared<ipc::Call>(std::move(call));
  // The closure captures the services' address rather than this, so a running task does not depend
  // on the dispatcher's lifetime.
  Services* services = &services_;
  runtime_.spawn([entry, owned, services] {
    auto result = run_entry(*entry, *services, *owned);
    owned->reply(std::move(result));
  });
  return true;
}

void Dispatcher::handle(ipc::Call call) const {
  if (!dispatch(call)) call.reply(std::unexpected(IpcFailure(not_found(call.name), ErrorKind::NotFound)));
}

}  // namespace cvv::commands

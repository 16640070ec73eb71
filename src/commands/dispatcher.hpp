// The one door from the pages to the back end's own commands.
#pragma once

#include "commands/binding.hpp"
#include "commands/ipc.hpp"
#include "support/runtime.hpp"

#include <span>

namespace cvv::commands {

// Every registered command, in lookup order.
std::span<const Entry> command_table();

class Dispatcher {
 public:
  // The services are the ones the commands are given; they outlive the dispatcher.
  Dispatcher(Runtime& runtime, Services& services, std::span<const Entry> table = command_table());

  // Finds the command by its exact name. Immediate commands are answered before this returns;
  // task commands are handed to the runtime and answered there. Unknown names: false, and the
  // call is left as it was, unanswered.
  bool dispatch(ipc::Call& call) const;

  // dispatch, answering an unknown name as the shell does.
  void handle(ipc::Call call) const;

  const Entry* find(std::string_view name) const;
  static std::string not_found(std::string_view name);

 private:
  Runtime& runtime_;
  Services& services_;
  std::span<const Entry> table_;
};

// Runs one entry on the calling thread; an escaping exception becomes the error text.
ipc::Result run_entry(const Entry& entry, Services& services, ipc::Call& call);

}  // namespace cvv::commands

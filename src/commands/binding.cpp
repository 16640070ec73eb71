/*
 * Builds the argument-failure text, which names the key first although the command name is passed
 * first.
 */
#include "commands/binding.hpp"

namespace cvv::commands::detail {

std::string arg_error(std::string_view name, std::string_view key, std::string_view detail) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, name, detail);
}

}  // namespace cvv::commands::detail

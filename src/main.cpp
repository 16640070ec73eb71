#include "infrastructure/env/env.hpp"
#include "lib.hpp"
#include "support/log.hpp"

#include <cstdlib>

int main() {
  cvv::env::init_env();
  cvv::log::out("[PROD] API URL: {}", cvv::env::get_api_base_url());
  int code = cvv::run();
  // No shutdown step: background tasks are neither stopped nor awaited.
  std::fflush(nullptr);
  std::_Exit(code);
}

// The program as the end-to-end tests run it: the shipped program's start, with the bridge's
// /__test/* controls (CV_VARLO_BRIDGE_TEST_CONTROLS=1). The shipped program has no such routes.
#include "bridge/test_controls.hpp"
#include "infrastructure/env/env.hpp"
#include "lib.hpp"
#include "support/log.hpp"

#include <cstdio>
#include <cstdlib>

int main() {
  cvv::env::init_env();
  cvv::log::out("[PROD] API URL: {}", cvv::env::get_api_base_url());
  int code = cvv::run(cvv::shell::test_bridge_settings());
  std::fflush(nullptr);
  std::_Exit(code);
}

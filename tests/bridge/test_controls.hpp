// The bridge's /__test/* controls, for the tests' build of the program and the bridge's own
// tests: queue a dialog's answer, set the clipboard, read what the host recorded.
#pragma once

#include "shell/bridge/bridge_host.hpp"

#include <string_view>

namespace cvv::shell {

TestControlAnswer answer_test_control(BridgeHost& host, bool post, std::string_view path, std::string_view body);

// The bridge's defaults, with the controls when CV_VARLO_BRIDGE_TEST_CONTROLS=1.
BridgeSettings test_bridge_settings();

}  // namespace cvv::shell

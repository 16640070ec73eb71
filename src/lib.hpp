// The library's top level: running the application and its setup hook.
#pragma once

namespace cvv {

namespace shell {
struct BridgeSettings;
}

// Assembles the application and runs it until its last window closes. Returns the exit code.
int run();
// The same, with the bridge (CV_VARLO_SHELL=bridge) on these settings.
int run(const shell::BridgeSettings& bridge);

}  // namespace cvv

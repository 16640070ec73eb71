// The library's top level: running the application and its setup hook.
#pragma once

namespace cvv {

// Assembles the application and runs it until its last window closes. Returns the exit code.
int run();

}  // namespace cvv

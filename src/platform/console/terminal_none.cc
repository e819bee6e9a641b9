// Build without a terminal back end: Fortix always runs in plain mode.
#include "platform/console/display.h"

namespace platform {

std::unique_ptr<Display> StartTerminalDisplay() { return nullptr; }

bool HaveTerminalBackEnd() { return false; }
const char* TerminalBackEndName() { return "none (plain mode only)"; }

}  // namespace platform

/*
 * Defines the handlers' shared state, whose construction also creates the break event.
 */
#include "platform/win32/handler_state_win32.h"

namespace platform {

Win32HandlerState win32HandlerState;

}  // namespace platform

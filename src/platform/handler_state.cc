/*
 * Holds the shared handler state, constant-initialized so no constructor must run first.
 */
#include "platform/handler_state.h"

namespace platform {

constinit HandlerState handlerState{};

}  // namespace platform

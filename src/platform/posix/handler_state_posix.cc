/*
 * Defines the POSIX handler state, zeroed before any dynamic initialization runs.
 */
#include "platform/posix/handler_state_posix.h"

namespace platform {

constinit PosixHandlerState posixHandlerState{};

}  // namespace platform

// A console key event as the portable key rules take it (console_records.h).
#pragma once

#include <windows.h>

#include "platform/console/console_records.h"

namespace platform {

inline KeyRecord KeyRecordOf(const KEY_EVENT_RECORD& event) {
  return {event.bKeyDown != FALSE, event.wVirtualKeyCode,
          static_cast<char16_t>(event.uChar.UnicodeChar), event.dwControlKeyState,
          event.wRepeatCount};
}

}  // namespace platform

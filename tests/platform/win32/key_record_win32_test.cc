// The console's own key event, field by field, as the key rules take it.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32/key_record_win32.h"

namespace platform {
namespace {

TEST(KeyRecordOf, TakesEveryFieldThatDecidesTheKeyAndItsRepeats) {
  KEY_EVENT_RECORD event{};
  event.bKeyDown = TRUE;
  event.wRepeatCount = 3;
  event.wVirtualKeyCode = 0x41;
  event.uChar.UnicodeChar = L'\u00E9';
  event.dwControlKeyState = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
  const KeyRecord record = KeyRecordOf(event);
  EXPECT_TRUE(record.Down);
  EXPECT_EQ(record.VirtualKey, 0x41);
  EXPECT_EQ(record.Character, u'\u00E9');
  EXPECT_EQ(record.Modifiers, key_state::RightAlt | key_state::LeftCtrl);
  EXPECT_EQ(record.Repeats, 3);

  KeyRecordReader reader;
  EXPECT_EQ(reader.Take(record), DosKey{0x82});  // é is 130 in code page 437
  EXPECT_EQ(reader.Pending(), DosKey{0x82});
  EXPECT_EQ(reader.Pending(), DosKey{0x82});
  EXPECT_EQ(reader.Pending(), std::nullopt);
  event.bKeyDown = FALSE;
  EXPECT_FALSE(KeyRecordOf(event).Down);
}

}  // namespace
}  // namespace platform

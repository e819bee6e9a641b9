// How a back end that shows a size notice hands out keys: one DOS code per read, an extended
// key as 0 and then its scan code; Ctrl-C a break request; while only the notice shows, no key
// but Esc, since any other would act on a screen the user cannot see. The terminal and the
// Windows console back ends both go by it; each gives its own way to wait for a key.
#pragma once

#include <optional>

#include "platform/console/display.h"
#include "platform/console/keyboard.h"
#include "platform/console/terminal_map.h"

namespace platform {

class KeyDelivery {
 public:
  // `next(untilUsable)` waits for the back end's next key; with `untilUsable`, it gives none
  // once the screen has become large enough. `tooSmall()` tells whether only the notice shows,
  // and `ended()` whether the input has ended (the key is then what ending gives).
  template <typename Next, typename TooSmall, typename Ended>
  int ReadKey(Next next, TooSmall tooSmall, Ended ended) {
    if (pendingScanCode_ >= 0) {
      const int code = pendingScanCode_;
      pendingScanCode_ = -1;
      return code;
    }
    for (;;) {
      const DosKey key = *next(false);
      if (key.Break) {
        RequestBreak();
        return key.First;
      }
      if (!ended() && tooSmall() && key != DosKey{27}) continue;
      if (key.Second >= 0) pendingScanCode_ = key.Second;
      return key.First;
    }
  }

  // At the start, before any file is touched: a list the user cannot see waits here, where
  // leaving costs nothing. False when the user left with Esc; Ctrl-C is a break request.
  template <typename Next, typename TooSmall>
  static bool WaitForUsableScreen(Next next, TooSmall tooSmall) {
    if (!tooSmall()) return true;
    for (;;) {
      const std::optional<DosKey> key = next(true);
      if (!key) return true;
      if (key->Break) {
        RequestBreak();
        return true;
      }
      if (*key == DosKey{27}) return false;
    }
  }

 private:
  int pendingScanCode_ = -1;
};

// The key calls of a display that shows a size notice, the same for both back ends. `BackEnd`
// gives Stopped(), InputEnded(), TooSmall(), Draw() and NextKey(untilUsable), which waits for its
// next key as KeyDelivery's `next` does.
template <typename BackEnd>
class SizeNoticeDisplay : public Display {
 public:
  int ReadKey() final {
    BackEnd& self = static_cast<BackEnd&>(*this);
    if (self.Stopped()) return 27;
    return keys_.ReadKey([&](bool untilUsable) { return self.NextKey(untilUsable); },
                         [&] { return self.TooSmall(); }, [&] { return self.InputEnded(); });
  }
  bool WaitForUsableScreen() final {
    BackEnd& self = static_cast<BackEnd&>(*this);
    if (self.Stopped() || !self.TooSmall()) return true;
    self.Draw();
    return KeyDelivery::WaitForUsableScreen(
        [&](bool untilUsable) { return self.NextKey(untilUsable); },
        [&] { return self.TooSmall(); });
  }

 private:
  KeyDelivery keys_;
};

}  // namespace platform

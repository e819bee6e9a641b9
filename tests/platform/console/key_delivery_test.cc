// How the back ends that show a size notice hand out keys, from a script of the back end's keys
// and of whether the notice shows at each of them.
#include "platform/console/key_delivery.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/console/keyboard.h"
#include "platform/run_end.h"

namespace platform {
namespace {

const DosKey Esc{27}, Space{32}, Down{0, 80}, Break{3, -1, true};

// The back end's side: each key comes with whether only the notice shows as it is read.
struct Script {
  struct Step {
    DosKey Key;
    bool TooSmall;
  };
  std::vector<Step> Steps;
  std::size_t Next = 0;
  bool Ended = false;  // the input ends once the script is read

  std::optional<DosKey> Read(bool untilUsable) {
    if (Next >= Steps.size()) {
      ADD_FAILURE() << "read past the script";
      Ended = true;
      return untilUsable ? std::nullopt : std::optional<DosKey>(Esc);
    }
    return Steps[Next++].Key;
  }
  bool TooSmall() const { return Next > 0 && Steps[Next - 1].TooSmall; }
};

// A break request left pending, taken as the next check takes it.
void ForgetBreak() {
  try {
    CheckBreak();
  } catch (const RunEnded&) {
  }
}

class KeyDeliveryTest : public ::testing::Test {
 protected:
  void TearDown() override { ForgetBreak(); }

  // Every code that ReadKey hands out, as many reads as `reads`.
  std::vector<int> Codes(Script& script, int reads, bool ended = false) {
    KeyDelivery keys;
    std::vector<int> codes;
    for (int i = 0; i < reads; ++i)
      codes.push_back(keys.ReadKey([&](bool untilUsable) { return script.Read(untilUsable); },
                                   [&] { return script.TooSmall(); }, [&] { return ended; }));
    return codes;
  }
};

TEST_F(KeyDeliveryTest, OnlyEscGetsPastTheSizeNotice) {
  Script script{{{Space, true}, {Down, true}, {Space, false}, {Down, true}, {Esc, true}}};
  EXPECT_EQ(Codes(script, 2), (std::vector<int>{32, 27}))
      << "the keys read while only the notice showed are dropped";
  EXPECT_EQ(script.Next, 5u);
  EXPECT_FALSE(BreakRequested());
}

TEST_F(KeyDeliveryTest, ExtendedKeysComeAsZeroThenTheirScanCode) {
  Script script{{{Down, false}, {Space, false}}};
  EXPECT_EQ(Codes(script, 3), (std::vector<int>{0, 80, 32}));
}

TEST_F(KeyDeliveryTest, CtrlCIsABreakRequestEvenUnderTheNotice) {
  Script script{{{Space, true}, {Break, true}}};
  EXPECT_EQ(Codes(script, 1), (std::vector<int>{3}));
  EXPECT_TRUE(BreakRequested());
}

TEST_F(KeyDeliveryTest, AnEndedInputGivesItsKeyUnderTheNotice) {
  Script script{{{Down, true}}};
  EXPECT_EQ(Codes(script, 2, true), (std::vector<int>{0, 80}));
}

TEST_F(KeyDeliveryTest, TheWaitAtTheStartEndsByResizeEscOrCtrlC) {
  struct Case {
    const char* name;
    std::vector<std::optional<DosKey>> keys;  // nullopt: the screen has become usable
    bool want;
    bool breakRequested;
  };
  const Case cases[] = {
      {"made large enough", {Space, Down, std::nullopt}, true, false},
      {"Esc", {Space, Esc}, false, false},
      {"Ctrl-C", {Down, Break}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetBreak();
    std::size_t next = 0;
    const bool usable = KeyDelivery::WaitForUsableScreen(
        [&](bool untilUsable) {
          EXPECT_TRUE(untilUsable);
          return next < c.keys.size() ? c.keys[next++] : std::nullopt;
        },
        [] { return true; });
    EXPECT_EQ(usable, c.want);
    EXPECT_EQ(next, c.keys.size()) << "every key read, none past the end";
    EXPECT_EQ(BreakRequested(), c.breakRequested);
  }
  // A screen that is large enough waits for nothing.
  EXPECT_TRUE(KeyDelivery::WaitForUsableScreen(
      [](bool) -> std::optional<DosKey> {
        ADD_FAILURE() << "a key was read";
        return std::nullopt;
      },
      [] { return false; }));
}

// A back end's side of SizeNoticeDisplay: a script, and whether it has stopped.
class ScriptedNoticeDisplay final : public SizeNoticeDisplay<ScriptedNoticeDisplay> {
 public:
  explicit ScriptedNoticeDisplay(Script script) : script_(std::move(script)) {}
  void Show(const ConsoleState&) override {}
  void Stop(const std::string&) override { stopped_ = true; }
  bool StreamsTranscript() const override { return false; }

  Script script_;
  bool stopped_ = false;
  int draws_ = 0;

 private:
  friend SizeNoticeDisplay<ScriptedNoticeDisplay>;
  bool Stopped() const { return stopped_; }
  bool InputEnded() const { return script_.Ended; }
  bool TooSmall() const { return script_.TooSmall(); }
  void Draw() { ++draws_; }
  std::optional<DosKey> NextKey(bool untilUsable) { return script_.Read(untilUsable); }
};

TEST_F(KeyDeliveryTest, ADisplayThatHasStoppedReadsNoKeyAndWaitsForNothing) {
  ScriptedNoticeDisplay display(Script{{{Space, true}}});
  display.Stop({});
  EXPECT_EQ(display.ReadKey(), 27);
  EXPECT_TRUE(display.WaitForUsableScreen());
  EXPECT_EQ(display.script_.Next, 0u);
  EXPECT_EQ(display.draws_, 0);
}

TEST_F(KeyDeliveryTest, ADisplayHandsOutItsKeysAndDrawsTheNoticeBeforeItWaits) {
  ScriptedNoticeDisplay display(Script{{{Space, false}, {Down, false}}});
  EXPECT_TRUE(display.WaitForUsableScreen()) << "large enough: no wait";
  EXPECT_EQ(display.draws_, 0);
  EXPECT_EQ(display.ReadKey(), 32);
  EXPECT_EQ(display.ReadKey(), 0);
  EXPECT_EQ(display.ReadKey(), 80);

  ScriptedNoticeDisplay small(Script{{{Esc, true}, {Space, true}, {Esc, true}}});
  EXPECT_EQ(small.ReadKey(), 27);  // only the notice shows from here on
  EXPECT_FALSE(small.WaitForUsableScreen()) << "left with Esc";
  EXPECT_EQ(small.draws_, 1);
  EXPECT_EQ(small.script_.Next, 3u);
}

}  // namespace
}  // namespace platform

// How far the game gets into a scenario by its size alone: whether its text fits the buffer,
// and how many [Structures] keys fit after it. The check reports it, and the run says it before
// the list and after Enter, for the scenario as read and for its rewrite.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/scenario_view.h"

namespace check {

struct SizeReading {
  std::int64_t FileSize = 0;
  bool SizeKnown = true;  // false: more than FileSize bytes
  std::int64_t TextLength = 0;
  bool TextCut = false;       // the file is longer than the game reads
  bool Overrun = false;       // no room is left even for the key list's end
  std::int64_t Keys = 0;      // the [Structures] keys in the game's text
  std::int64_t KeysRead = 0;  // those it has room for
  // To have every structure read: the scenario's keys, and the bytes to cut for them.
  std::int64_t AllKeys = 0;
  std::int64_t CutForAll = 0;
  bool CutKnown = true;  // false: at least CutForAll, the keys past the text being unknown
  bool Whole() const { return !TextCut && !Overrun && KeysRead == Keys; }
};
SizeReading ReadingBySize(const ScenarioView& view, bool sizeKnown = true);
// The same for a text of `fileSize` bytes that starts with `start` (at least its first
// GameTextLimit bytes, or all of it); `sizeKnown` false when the text has more than fileSize.
SizeReading ReadingOfText(std::string_view start, std::int64_t fileSize, bool sizeKnown = true);

// One line each, "" when the game reads the scenario whole: before the list, for the scenario
// as it is and for its rewrite with the marks as they stand.
std::string ShortfallAsItIs(const SizeReading& reading);
std::string ShortfallIfWritten(const SizeReading& reading);
// After Enter, for the file just written: what the game reads, and what to cut.
std::vector<std::string> ShortfallAfterEnter(const SizeReading& reading);
// After Enter, when the banner was left out because the game would have read less with it.
std::string BannerLeftOut(const SizeReading& withBanner);

// What to cut to have all structures read: "cut 60 bytes to have all 24 structures read",
// with as many lines of [Overlay] as would do when there are enough (`overlayLineBytes`).
std::string CutAdvice(const SizeReading& reading,
                      const std::vector<std::int64_t>& overlayLineBytes);

// A count of bytes as the report writes it: 131072 as "131,072".
std::string Bytes(std::int64_t n);

}  // namespace check

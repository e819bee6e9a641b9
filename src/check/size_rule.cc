/*
 * Turns a ScenarioView into a few numbers and those numbers into sentences. ReadingBySize does all
 * the measuring, and ReadingOfText feeds it a view made from a text alone. The sentence functions
 * work from the resulting SizeReading and share the fragments Shortfall, CutBytes and AllRead, so
 * the wording agrees before the list, after Enter and in the report.
 */
#include "check/size_rule.h"

#include <algorithm>
#include <functional>

#include "scenario/text_helpers.h"

namespace check {
namespace {

using scenario::NumberToText;

// What the game gets of the scenario, as the middle of a sentence.
std::string Shortfall(const SizeReading& r) {
  // Expects a reading that is not Whole(), or the last sentence would say something like "24 of
  // the 24". A cut text is reported ahead of an overrun, and key counts are given when neither
  // applies.
  if (r.TextCut)
    return "the game reads only " + Bytes(GameTextLimit) +
           (r.SizeKnown ? " of " + Bytes(r.FileSize) + " bytes" : std::string(" bytes of it")) +
           " and may crash";
  if (r.Overrun)
    return Bytes(r.TextLength) + " bytes leave the game no room for structures: it may crash";
  return Bytes(r.TextLength) + " bytes leave the game room for " + NumberToText(r.KeysRead) +
         " of the " + NumberToText(r.Keys) + " structures";
}

std::string Capitalized(std::string text) {
  if (!text.empty()) text[0] = scenario::UpperChar(text[0]);
  return text;
}

std::string CutBytes(const SizeReading& r) {
  return "cut " + std::string(r.CutKnown ? "" : "at least ") + Bytes(r.CutForAll) +
         (r.CutForAll == 1 ? " byte" : " bytes");
}

// Begins with a space so it can follow CutBytes directly, and is empty without keys, where "all 0
// structures" would say nothing.
std::string AllRead(const SizeReading& r) {
  return r.AllKeys == 0 ? std::string()
                        : " to have all " + NumberToText(r.AllKeys) + " structures read";
}

}  // namespace

std::string Bytes(std::int64_t n) {
  // The sign is kept out of the digits so it cannot shift the grouping. A comma goes in where the
  // digits left are a multiple of three: 1234567 has seven, so commas fall before the second and
  // the fifth, giving 1,234,567.
  const std::string digits = NumberToText(n < 0 ? -n : n);
  std::string text = n < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

SizeReading ReadingBySize(const ScenarioView& view, bool sizeKnown) {
  SizeReading r;
  r.FileSize = view.FileSize;
  r.SizeKnown = sizeKnown;
  r.TextLength = view.Game.Length();
  r.TextCut = view.FileSize > GameTextLimit;
  r.Overrun = r.TextLength >= GameKeyListOverrun;
  r.Keys = static_cast<std::int64_t>(view.StructureKeys.Keys.size());
  r.KeysRead = r.Overrun ? 0 : static_cast<std::int64_t>(view.StructureKeys.Admitted);
  r.AllKeys = static_cast<std::int64_t>(view.AllStructureKeys.size());
  // Cut from the whole text, as the game would read it with room to spare.
  const std::int64_t text = r.TextCut ? view.FileSize : r.TextLength;
  // If the keys allow a text of 130,000 bytes and this one has 130,060, the cut is 60; a shorter
  // text gives a negative difference, raised to 0. For a cut text the file size is used, so the
  // bytes past the limit are included.
  r.CutForAll = std::max<std::int64_t>(0, text - LongestTextForKeys(view.AllStructureKeys));
  r.CutKnown = sizeKnown && view.AllStructureKeysKnown;
  return r;
}

SizeReading ReadingOfText(std::string_view start, std::int64_t fileSize, bool sizeKnown) {
  return ReadingBySize(SizeViewOfText(start, fileSize), sizeKnown);
}

std::string ShortfallAsItIs(const SizeReading& reading) {
  return reading.Whole() ? "" : "As it is, " + Shortfall(reading) + ".";
}

std::string ShortfallIfWritten(const SizeReading& reading) {
  if (reading.Whole()) return "";
  SizeReading r = reading;
  // A rewrite's size past the limit is measured no further: it is not said.
  r.SizeKnown = false;
  return "If written, " + Shortfall(r) + ".";
}

std::vector<std::string> ShortfallAfterEnter(const SizeReading& reading) {
  if (reading.Whole()) return {};
  std::vector<std::string> lines = {Capitalized(Shortfall(reading)) + "."};
  const std::string all = AllRead(reading);
  // Dropping the first three characters, " to", lets the phrase open the sentence: "To have all 24
  // structures read, cut 60 bytes." Without keys it is just "Cut 60 bytes."
  lines.push_back(all.empty() ? Capitalized(CutBytes(reading)) + "."
                              : "To" + all.substr(3) + ", " + CutBytes(reading) + ".");
  return lines;
}

std::string BannerLeftOut(const SizeReading& withBanner) {
  if (withBanner.TextCut || withBanner.Overrun)
    return "The banner is left out: with it the game would have no room for structures.";
  return "The banner is left out: with it the game would read " +
         NumberToText(withBanner.KeysRead) + " of the " + NumberToText(withBanner.Keys) +
         " structures.";
}

std::string CutAdvice(const SizeReading& reading,
                      const std::vector<std::int64_t>& overlayLineBytes) {
  std::string advice = CutBytes(reading);
  // The fewest lines of [Overlay] that free as many bytes: the longest first.
  std::vector<std::int64_t> lines = overlayLineBytes;
  // For a cut of 60 and lines of 25, 40 and 30 bytes, 40 and then 30 are taken: 70 bytes freed, so
  // 2 lines. Sorting works on a copy, leaving the caller's order alone.
  std::sort(lines.begin(), lines.end(), std::greater<>());
  std::int64_t freed = 0;
  std::size_t needed = 0;
  while (needed < lines.size() && freed < reading.CutForAll) freed += lines[needed++];
  // The lines are left out when the cut is just a lower bound, as their number could then be too
  // small, and when all of [Overlay] would not free enough.
  if (reading.CutKnown && needed != 0 && freed >= reading.CutForAll)
    advice += " (or " + NumberToText(static_cast<std::int64_t>(needed)) +
              (needed == 1 ? " line" : " lines") + " of [Overlay])";
  return advice + AllRead(reading);
}

}  // namespace check

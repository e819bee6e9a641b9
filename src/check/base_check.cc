// The [Base] half of the check: Count as the game reads it, the keys it never reads, and the
// entries it does read, in its order, up to the one where the mission would crash.
#include <algorithm>
#include <map>
#include <unordered_map>

#include "check/check_parts.h"
#include "scenario/game_codes.h"
#include "scenario/text_helpers.h"

namespace check {
namespace {

using scenario::BaseKey;
using scenario::CodeKind;
using scenario::KindOfCode;
using scenario::NameOfCode;
using scenario::NumberToText;

// Turns a parsed [Base] section into findings and a readable rebuild list, both added to the
// CheckResult the caller passes in. CheckBase makes one BaseChecker and calls Run, which works in
// a fixed order. The section's lines are gathered and the unbroken run of keys is counted first,
// because the later advice quotes that number. CheckCount then leaves behind whether Count was
// already reported, which keeps CheckKeys from repeating it, and the line that CheckEntries blames
// for a missing key. CheckEntries walks the entries in order, carrying forward the cells already
// taken and the first entry that is never built.
std::string Possessive(std::string_view owner) { return std::string(owner) + "'s"; }

// A line of [Base] with the key and value as they are written, whatever the game makes of them.
struct WrittenLine {
  // Offset of the line in the game's text, the same measure as a value's KeyAt, so the two can be
  // compared and either can go to LineOf.
  std::int64_t At = 0;
  // Points into the game's text and owns nothing, so it holds only while the ScenarioView lives.
  std::string_view Key;     // trimmed
  bool AtLineStart = true;  // no blank or tab before the key
};

// Good for one Run: lines_, present_, onCell_ and waitsOn_ are never reset, so a second Run would
// count and report on top of the first. It keeps references to the view, the context and the
// result, and all three must outlive it.
class BaseChecker {
 public:
  // view.Base must not be null, since keys_ is built from it here; CheckBase tests that before it
  // makes a checker.
  BaseChecker(const ScenarioView& view, const BaseContext& context, CheckResult& result)
      : view_(view), context_(context), result_(result), keys_(view.Game.Text, *view.Base) {}

  void Run() {
    result_.HasBase = true;
    const GameSection& base = *view_.Base;
    for (std::int64_t header : view_.BaseHeaders)
      if (header != base.Header)
        Add(result_, FindingKind::Warning, LineOf(header), "[Base]",
            "another [Base] section: the game reads only the one on line " +
                NumberToText(LineOf(base.Header)),
            "move its entries into the first one");
    GatherLines();
    // The count that would have the game read the keys that are there: up to the first gap.
    while (keys_.LookUp(BaseKey(present_)).Found()) ++present_;
    CheckCount();
    CheckKeys();
    CheckEntries();
  }

 private:
  // Wants the offset of something that was found. A key that is not there has a KeyAt below 0, so
  // CheckCount falls back to the section header and Crash returns early for a missing key.
  std::int64_t LineOf(std::int64_t offset) const { return view_.LineOf(offset); }
  // Right only once Run has finished counting present_, which is why every check that gives this
  // advice comes after that loop.
  std::string SetCount() const { return "set Count=" + NumberToText(present_); }

  // Each line is cut at its first CR or LF; blank lines and lines that begin with ";" are dropped.
  // What has an "=" goes into lines_ for CheckKeys, and what has none is reported here, unless the
  // game's own reading of Count or of an entry began at that line.
  void GatherLines() {
    for (std::int64_t start : SectionLineStarts(view_.Game.Text, *view_.Base)) {
      std::string_view line = view_.Game.Text;
      line = line.substr(static_cast<std::size_t>(start));
      line = line.substr(0, line.find_first_of("\r\n"));
      const std::string_view trimmed = TrimBlanks(line);
      if (trimmed.empty() || trimmed.front() == ';') continue;
      const std::size_t equals = line.find('=');
      if (equals == std::string_view::npos) {
        // A key the game takes for one it asks for goes on to the next "=".
        const bool taken =
            start == view_.CountValue.KeyAt ||
            std::any_of(view_.BaseEntries.begin(), view_.BaseEntries.end(),
                        [&](const BaseReading& e) { return e.Value.KeyAt == start; });
        if (!taken)
          Add(result_, FindingKind::Warning, LineOf(start), "[Base]",
              "not a key=value line: the game ignores it", "write it as KEY=VALUE or delete it");
        continue;
      }
      const std::string_view key = TrimBlanks(line.substr(0, equals));
      // Both views look into the same text, so equal data pointers mean that trimming took nothing
      // off the front. A line such as "=5" has an empty key and counts as not at the line start.
      lines_.push_back({start, key, !key.empty() && key.data() == line.data()});
    }
  }

  // Reports at most one thing about Count: first whether a value was read at all, then what number
  // it gives. Each report sets countReported_, so that CheckKeys does not also call every key
  // beyond a Count that is itself wrong.
  void CheckCount() {
    const GameValue& value = view_.CountValue;
    const std::int64_t countLine =
        value.KeyAt >= 0 ? LineOf(value.KeyAt) : LineOf(view_.Base->Header);
    // Kept for Crash: a missing key has no line of its own, so its finding points at Count, or at
    // the section header if Count is missing too.
    countLine_ = countLine;
    // A Count that fails costs something only if there are keys to lose, so it is an error with at
    // least key 000 present and a warning otherwise.
    const bool entries = present_ > 0;
    // The advice passed in gives way to EqualsAfterKey where EqualsElsewhere holds for the value,
    // so callers need not test for that themselves.
    auto fail = [&](std::string text, std::string advice) {
      countReported_ = true;
      Add(result_, entries ? FindingKind::Error : FindingKind::Warning, countLine, "[Base] Count",
          std::move(text), EqualsElsewhere(view_, value) ? EqualsAfterKey : std::move(advice));
    };
    switch (value.Result) {
      case GameValue::Outcome::NoKey:
        // With a near miss the finding goes to the line that was written almost right, not to the
        // section header, since that is the line to edit.
        if (const std::optional<NearMiss> miss = NearMissOf(view_, *view_.Base, "Count")) {
          countReported_ = true;
          Add(result_, entries ? FindingKind::Error : FindingKind::Warning, miss->Line,
              "[Base] Count",
              "Count is missing: the game does not take " + Quoted(miss->Written) +
                  " and rebuilds nothing from this section",
              miss->Advice);
        } else {
          fail("Count is missing: the game rebuilds nothing from this section", SetCount());
        }
        return;
      case GameValue::Outcome::NoEquals:
        fail("no \"=\" follows Count: the game takes 0 and rebuilds nothing", SetCount());
        return;
      case GameValue::Outcome::NoCR:
        fail("no CR ends the value of Count: the game takes 0 and rebuilds nothing",
             "end the line with CR LF");
        return;
      case GameValue::Outcome::Found:
        break;
    }
    const GameNumber& count = view_.Count;
    const std::string note = ValueNote(view_, value);
    const std::string& text = value.Value;
    // The cut matters only if it changes the number: the branch below compares the count with what
    // the whole text would give, and a lost tail that leaves the number alone is not reported as
    // cut.
    const std::string_view kept = std::string_view(text).substr(0, GameCountLimit);
    // Tested before the others because they go by count.Value, which says nothing useful for a
    // number that does not fit.
    if (count.TooLarge) {
      fail("Count " + Quoted(kept) + note +
               " is too large for 32 bits: what the game makes of it is undefined",
           SetCount());
    } else if (kept.size() < text.size() && ReadGameNumber(text).Value != count.Value) {
      fail("the game keeps " + NumberToText(GameCountLimit) + " characters of Count, " +
               Quoted(kept) + ", and reads " + NumberToText(count.Value),
           SetCount());
    } else if (count.Value < 0) {
      fail(NumberToText(count.Value) + " is negative: the game rebuilds nothing", SetCount());
    } else if (count.Used == 0 ||
               (count.Value == 0 && PlainNumberEnd(text, count.Used) != text.size())) {
      // Also reached by a 0 with something stuck to it: "0x" uses one character and gives 0, and
      // PlainNumberEnd returns 1 instead of 2. "12x" gives 12 and goes on to the milder warning
      // below.
      fail(Quoted(text) + note + " is not a number: the game reads 0 and rebuilds nothing",
           SetCount());
    } else if (!note.empty() || PlainNumberEnd(text, count.Used) != text.size()) {
      // Here the game does get a usable number, only not from a plainly written value, so this is
      // a warning even when there are entries, and the advice keeps the number the game reads.
      countReported_ = true;
      Add(result_, FindingKind::Warning, countLine, "[Base] Count",
          "the game reads Count " + Quoted(text) + note + " as " + NumberToText(count.Value),
          EqualsElsewhere(view_, value) ? EqualsAfterKey
                                        : "write Count=" + NumberToText(count.Value));
    }
  }

  // Where a number's text ends as meant: its digits, then at most blanks and a comment.
  static std::size_t PlainNumberEnd(std::string_view text, std::size_t used) {
    // For "5 ; five" with one character used, the rest is "; five" after a space, so the result is
    // the full size, 8. For "5;five" no space follows the number and the result is 1, which
    // callers see as a difference from the size. Reading text[used] stays in range because a rest
    // that is not empty means that used is below the size.
    const std::string_view rest = TrimBlanks(text.substr(used));
    const bool comment = !rest.empty() && rest.front() == ';' && text[used] == ' ';
    return rest.empty() || comment ? text.size() : used;
  }

  void CheckKeys() {
    // The 0 that stands in for a too large Count never reaches a message: CheckCount has set
    // countReported_ by then, and that switches off the test against Count below.
    const std::int64_t count = view_.Count.TooLarge ? 0 : view_.Count.Value;
    // Only keys at the line start go in. An indented line gets the end iterator with fresh set to
    // true, so the iterator is never followed for it and the line cannot hide a later one that the
    // game does read. Keys are compared as written, with upper and lower case distinct.
    std::unordered_map<std::string_view, std::int64_t> first;
    for (const WrittenLine& line : lines_) {
      const std::string_view k = line.Key;
      const std::string key = "[Base] " + std::string(k);
      // Of a key written twice the game takes the first line that begins with it.
      const auto [at, fresh] =
          line.AtLineStart ? first.emplace(k, line.At) : std::pair{first.end(), true};
      if (!fresh) {
        Add(result_, FindingKind::Warning, LineOf(line.At), key,
            "the key appears again: the game reads only line " + NumberToText(LineOf(at->second)),
            "give the entry the next free key");
        continue;
      }
      if (!line.AtLineStart) {
        // Not found at all, it is the missing key the entries report.
        if (const GameValue found = keys_.LookUp(k); found.Found())
          Add(result_, FindingKind::Warning, LineOf(line.At), key,
              "a blank before the key: the game never reads this line, and reads line " +
                  NumberToText(LineOf(found.KeyAt)) + " for the key",
              "write the key at the start of the line, or delete the line");
        continue;
      }
      if (scenario::EqualsUpper(k, "COUNT")) continue;
      // Up to 18 digits always fit into 64 bits, so std::stoll below cannot throw; a longer key is
      // treated as no number.
      const bool digits = !k.empty() && k.size() <= 18 &&
                          k.find_first_not_of("0123456789") == std::string_view::npos;
      const std::int64_t n = digits ? std::stoll(std::string(k)) : -1;
      // Writing the number back catches keys that are digits but not in the form the game asks
      // for: "5" and "0005" both give 5, which is written "005".
      if (!digits || BaseKey(n) != k) {
        Add(result_, FindingKind::Warning, LineOf(line.At), key,
            "not a three-digit number: the game never reads this key",
            "write the key as three digits, from 000 on");
      } else if (!countReported_ && view_.CountValue.Found() && count >= 0 && n >= count) {
        // With Count=3 and keys 000 to 004 and 009, present_ is 5: keys 003 and 004 get the advice
        // to set Count=5, while 009 lies past the gap, where no Count can reach it without a crash
        // on the way.
        Add(result_, FindingKind::Warning, LineOf(line.At), key,
            "beyond Count=" + NumberToText(count) +
                (count == 0 ? std::string(" (the game reads no key)")
                            : " (keys 000 to " + BaseKey(count - 1) + ")") +
                ": the game ignores it",
            // A Count of the keys up to the first gap reaches it; past a gap none does.
            n < present_ ? SetCount() : "delete the line, or give it a key below Count");
      }
    }
  }

  void CheckEntries() {
    // Must be set before the loop, since Crash and CheckEntry work out from it how many entries
    // follow. A negative or too large Count becomes 0.
    result_.Count = view_.Count.TooLarge ? 0 : std::max<std::int64_t>(view_.Count.Value, 0);
    for (const BaseReading& entry : view_.BaseEntries) {
      if (entry.Crashes()) {
        Crash(entry);
        break;
      }
      CheckEntry(entry);
    }
  }

  // Goes from the coarsest cause to the finest: no key, a key without a readable value, a value
  // without a coordinate. Each path adds one error and one last line to RebuildOrder.
  void Crash(const BaseReading& entry) {
    const std::string number = BaseKey(entry.Number);
    const std::string key = "[Base] " + number;
    // With Count=5, entry 3 still has entry 4 after it and gets the addition; entry 4 is the last
    // and does not.
    const std::string after =
        entry.Number + 1 < result_.Count ? ", and it reads no entry after it" : "";
    const GameValue& value = entry.Value;
    if (value.Result == GameValue::Outcome::NoKey) {
      const std::string range = "000 to " + BaseKey(result_.Count - 1);
      std::string text = "missing: Count=" + NumberToText(result_.Count) +
                         " makes the game read keys " + range +
                         ", and it gets nothing it can use here; the mission may crash" + after;
      std::int64_t line = countLine_;
      // Setting Count to the missing number stops the game just before it: with 002 missing,
      // Count=2 leaves keys 000 and 001.
      std::string advice = "add the key " + number + " or set Count=" + NumberToText(entry.Number);
      if (const std::optional<NearMiss> miss = NearMissOf(view_, *view_.Base, number)) {
        line = miss->Line;
        advice = miss->Advice;
      }
      Add(result_, FindingKind::Error, line, key, text, advice);
      result_.RebuildOrder.push_back(number + "  missing: the mission may crash here");
      return;
    }
    const std::int64_t line = LineOf(value.KeyAt);
    if (!value.Found()) {
      Add(result_, FindingKind::Error, line, key,
          value.Result == GameValue::Outcome::NoCR
              ? "no CR ends the value: the game gets nothing here; the mission may crash" + after
              : "no \"=\" follows the key: the game gets nothing here; the mission may crash" +
                    after,
          value.Result == GameValue::Outcome::NoCR ? "end the line with CR LF"
                                                   : "write the entry as KEY=CODE,COORDINATE");
      result_.RebuildOrder.push_back(number + "  nothing read: the mission may crash here");
      return;
    }
    const std::string note = ValueNote(view_, value);
    // The value has a comma in both branches after this one, so it is not empty there and front()
    // is valid. Of those, ",123" has an empty code and "CODE," has nothing after the comma.
    if (value.Value.find(',') == std::string::npos) {
      Add(result_, FindingKind::Error, line, key,
          "the value " + Quoted(value.Value) + note +
              " has no comma: the game gets no coordinate, and the mission may crash" + after,
          "write the value as CODE,COORDINATE");
    } else if (entry.Fields.size() == 1 && value.Value.front() == ',') {
      Add(result_, FindingKind::Error, line, key,
          "the code is empty: the game's reader takes the coordinate for the code and then "
          "finds no coordinate; the mission may crash" +
              after,
          "write the code before the comma");
    } else {
      Add(result_, FindingKind::Error, line, key,
          "the value " + Quoted(value.Value) + note +
              " has no coordinate after its comma: the mission may crash" + after,
          "write the value as CODE,COORDINATE");
    }
    result_.RebuildOrder.push_back(number + "  " + Quoted(value.Value) +
                                   ": no coordinate, the mission may crash here");
  }

  // Gives the first structure with this code on this cell, compared without regard to case, or
  // null. The pointer leads into context_.Created and is good as long as that list stays
  // unchanged.
  const Structure* StandingOn(std::int64_t cell, std::string_view code) const {
    for (const Structure& s : context_.Created)
      if (s.Cell == cell && scenario::EqualsUpper(s.Code, scenario::UpperText(code))) return &s;
    return nullptr;
  }

  void CheckEntry(const BaseReading& entry) {
    const std::string number = BaseKey(entry.Number);
    const std::string key = "[Base] " + number;
    const std::int64_t line = LineOf(entry.Value.KeyAt);
    // With Count=10, entry 7 gives 2, for entries 8 and 9.
    const std::int64_t after = result_.Count - 1 - entry.Number;
    const std::string holdsUp =
        after == 0   ? ""
        : after == 1 ? ", and it holds up the entry after it"
                     : ", and it holds up the " + NumberToText(after) + " entries after it";
    // Taken before this entry can set waitsOn_ at the end, so the entry that blocks the others is
    // not shown as waiting on itself.
    const std::string waiting = waitsOn_.empty() ? "" : "; waits on " + waitsOn_;
    // Relies on both fields being there: CheckEntries sends an entry that Crashes() to Crash and
    // never here.
    const std::string& code = entry.Fields[0];
    const std::string& coordinateText = entry.Fields[1];
    const std::string note = ValueNote(view_, entry.Value, false);
    if (!note.empty())
      Add(result_, FindingKind::Warning, line, key,
          "the game reads the value " + Quoted(entry.Value.Value) + note,
          EqualsElsewhere(view_, entry.Value) ? std::string(EqualsAfterKey)
                                              : "save the file with CR LF line ends");
    if (entry.Value.Cut)
      Add(result_, FindingKind::Warning, line, key,
          "the value is longer than the " + NumberToText(GameValueLimit) +
              " characters the game keeps: it reads " + Quoted(entry.Value.Value),
          "shorten the value");
    const GameNumber& coordinate = entry.Coordinate;
    const GameCell& cell = entry.Cell;
    // Two separate questions: placed says whether the cell can be used in the checks below,
    // neverBuilt whether the entry blocks those after it. An undefined position clears only
    // placed, an unknown code or a wall sets only neverBuilt, and an off-grid coordinate does
    // both.
    bool neverBuilt = false, placed = true;
    if (coordinate.TooLarge) {
      Add(result_, FindingKind::Error, line, key,
          "the coordinate " + Quoted(coordinateText) +
              " is too large for 32 bits: where the game puts the entry is undefined",
          "write the coordinate of a cell from 0 to 4,095");
      placed = false;
    } else if (coordinate.Used < coordinateText.size()) {
      Add(result_, FindingKind::Warning, line, key,
          "the coordinate " + Quoted(coordinateText) +
              " is not a number as it stands: the game "
              "reads " +
              NumberToText(coordinate.Value),
          "write the coordinate as digits alone");
    }
    // Unsigned so that the mask below works on plain bits; the text shown goes back to signed, so
    // -1 is still shown as -1.
    const auto bits = static_cast<std::uint32_t>(coordinate.Value);
    const std::string coordinateShown = NumberToText(static_cast<std::int32_t>(bits));
    if (placed && cell.OffGrid) {
      neverBuilt = true;
      placed = false;
      // A small off-grid number may be a cell number written where a coordinate belongs. That is
      // claimed only if a structure with the same code stands on that cell; otherwise the stray
      // bits are masked off for a guess.
      const Structure* onCell = coordinate.Value >= 0 && coordinate.Value < 4096
                                    ? StandingOn(coordinate.Value, code)
                                    : nullptr;
      if (onCell) {
        Add(result_, FindingKind::Warning, line, key,
            "the coordinate " + coordinateShown + " is the number of the cell the " + onCell->Code +
                " of line " + NumberToText(onCell->Line) +
                " stands on, written in place of its coordinate: no building stands on " +
                coordinateShown + ", so the entry never counts as built" + holdsUp,
            "the coordinate of cell " + coordinateShown + " " + CellText(coordinate.Value) +
                " is " + NumberToText(CoordinateOfCell(coordinate.Value)));
      } else {
        // Clears the low byte of each half: 0x05800A80 becomes 0x05000A00.
        const std::uint32_t meant = bits & 0xFF00FF00u;
        const GameCell onGrid = CellOfCoordinate(meant);
        Add(result_, FindingKind::Warning, line, key,
            "the coordinate " + coordinateShown +
                " has bits outside the row and column bytes: no building stands on it, so the "
                "entry never counts as built" +
                holdsUp + "; probably meant for cell " + NumberToText(onGrid.Cell) + " " +
                CellText(onGrid.Cell),
            "the coordinate of cell " + NumberToText(onGrid.Cell) + " " + CellText(onGrid.Cell) +
                " is " + NumberToText(static_cast<std::int32_t>(meant)));
      }
    } else if (placed && cell.OffMap()) {
      Add(result_, FindingKind::Error, line, key,
          "the coordinate " + coordinateShown + " puts the entry on cell " +
              NumberToText(cell.Cell) +
              ", off the map (its cells are 0 to 4,095): what the game does there is undefined",
          "write the coordinate of a cell from 0 to 4,095");
      placed = false;
    } else if (placed && cell.Column >= 64) {
      // The entry stays placed, because the game does arrive at a cell, only another one than was
      // written: column 70 of row 2 comes out as cell 198, which is column 6 of row 3.
      Add(result_, FindingKind::Warning, line, key,
          "the column " + NumberToText(cell.Column) +
              " is past the map's 64: it runs into the row, and the game takes cell " +
              NumberToText(cell.Cell) + " " + CellText(cell.Cell),
          "write a column from 0 to 63");
    }

    const CodeKind kind = KindOfCode(code);
    if (kind == CodeKind::Unknown) {
      const bool blanks = TrimBlanks(code) != code;
      Add(result_, FindingKind::Warning, line, key,
          "the game does not know the code " + Quoted(code) +
              ": the computer player cannot build it" + holdsUp,
          blanks ? "write the code without blanks" : "write a structure code the game knows");
      neverBuilt = true;
    } else if (kind == CodeKind::Wall) {
      Add(result_, FindingKind::Warning, line, key,
          code +
              " is a wall: the game turns walls into overlays, so the entry never counts as "
              "built" +
              holdsUp,
          "take the entry out of [Base]");
      neverBuilt = true;
    }
    // Without a usable position there is no cell to look on, so the entry is listed as not
    // standing there.
    const Structure* standing = placed ? StandingOn(cell.Cell, code) : nullptr;
    if (placed) {
      // emplace keeps the first entry of a cell, so a second and a third one there are both
      // reported against the first. Walls and unknown codes take up their cell here as well.
      if (auto [at, fresh] =
              onCell_.emplace(cell.Cell, number + " (line " + NumberToText(line) + ")");
          !fresh)
        Add(result_, FindingKind::Warning, line, key,
            "on the same cell " + CellText(cell.Cell) + " as " + at->second,
            "take one of the two out");
      if (standing &&
          !scenario::EqualsUpper(standing->Owner, scenario::UpperText(context_.BaseSide)))
        Add(result_, FindingKind::Warning, line, key,
            "the " + standing->Code + " standing here at the start (line " +
                NumberToText(standing->Line) + ") is " + Possessive(standing->Owner) + ": " +
                context_.BaseSide + ", the base's side, will rebuild it as its own",
            "take the entry out, or give the structure to " + context_.BaseSide);
    }

    std::string name = NameOfCode(code);
    if (name.empty()) name = "(unknown to the game)";
    std::string shown = number + "  " + code;
    // Pads to a fixed column but always by at least one blank: a four-letter code makes 9
    // characters and is filled up to 11, while a twelve-letter one makes 17 and gets 18. The later
    // resizes work the same way.
    shown.resize(std::max<std::size_t>(shown.size() + 1, 11), ' ');
    shown += name;
    shown.resize(std::max<std::size_t>(shown.size() + 1, 43), ' ');
    // Same order as the checks above, so the list and the findings name the same trouble; CellText
    // is used only when none of them applies.
    shown += coordinate.TooLarge ? std::string("undefined")
             : cell.OffGrid      ? std::string("off grid")
             : cell.OffMap()     ? std::string("off map")
                                 : CellText(cell.Cell);
    shown.resize(std::max<std::size_t>(shown.size() + 1, 53), ' ');
    if (standing) {
      shown += "stands there at the start, " + Possessive(standing->Owner) + " (line " +
               NumberToText(standing->Line) + ")";
    } else if (kind == CodeKind::Unknown) {
      shown += "not there at the start, and the game cannot build it";
    } else {
      shown += "not there at the start: built when production starts";
    }
    // An unknown code is left out because its line already says that the game cannot build it.
    if (neverBuilt && kind != CodeKind::Unknown) shown += "; never counts as built";
    result_.RebuildOrder.push_back(shown + waiting);
    // Only the first blocked entry is kept, since the ones after it wait on that one even if they
    // could never be built themselves.
    if (neverBuilt && waitsOn_.empty()) waitsOn_ = number;
  }

  const ScenarioView& view_;
  const BaseContext& context_;
  CheckResult& result_;
  GameSectionKeys keys_;
  std::vector<WrittenLine> lines_;
  // Number of keys from 000 up to the first one that cannot be read: with 000, 001 and 003 it is
  // 2.
  std::int64_t present_ = 0;
  std::int64_t countLine_ = 0;
  bool countReported_ = false;  // what the game makes of Count is said: its keys need no more
  std::unordered_map<std::int64_t, std::string> onCell_;  // cell: the first entry's key and line
  std::string waitsOn_;  // the first entry never built: every later one waits on it
};

}  // namespace

// Without a [Base] section the result is left untouched, HasBase included.
void CheckBase(const ScenarioView& view, const BaseContext& context, CheckResult& result) {
  if (view.Base) BaseChecker(view, context, result).Run();
}

}  // namespace check

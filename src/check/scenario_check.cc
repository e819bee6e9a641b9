/*
 * Compares what the game reads of a scenario with what Fortix reads, and turns the differences and
 * the game's own failures into findings with a line, a text and advice. CheckScenario runs one
 * Checker over a finished view: first the size and the line ends, then the player, the structures,
 * the [Base] section and the triggers. The player step settles whose base it is and the structure
 * step collects what the game creates; the later steps build on both. The helpers at the end word
 * the lines, cells and misplaced values for the report texts.
 */
#include "check/scenario_check.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "check/check_parts.h"
#include "check/size_rule.h"
#include "scenario/game_codes.h"
#include "scenario/text_helpers.h"

namespace check {
namespace {

using scenario::NumberToText;

constexpr char SaveWithCRLF[] = "save the file with CR LF line ends";
constexpr char EndWithCRLF[] = "end the line with CR LF";
constexpr char TheSides[] = "GoodGuy, BadGuy, Neutral, Special, Multi1 to Multi6";

// The text of the line at `offset`, up to its CR or LF.
std::string_view LineAt(const ScenarioView& view, std::int64_t offset) {
  const std::string_view rest =
      std::string_view(view.Game.Text)
          .substr(static_cast<std::size_t>(std::min(offset, view.Game.Length())));
  return rest.substr(0, rest.find_first_of("\r\n"));
}

// Good for one Run, which moves the findings out. It keeps a reference to the view, so the view
// must outlive it.
class Checker {
 public:
  explicit Checker(const ScenarioView& view) : view_(view), size_(ReadingBySize(view)) {}

  CheckResult Run() {
    result_.HasBase = view_.Base.has_value();
    CheckSize();
    // With line ends the game cannot use, the other checks would only repeat the same cause under
    // many names, so they are left out.
    if (!CheckLineEnds()) {
      // The order matters: CheckPlayer sets the base's side and CheckStructures fills the list of
      // created structures, and CheckBase takes both through base_. CheckTriggers needs the side
      // as well.
      CheckPlayer();
      CheckStructures();
      CheckBase(view_, base_, result_);
      CheckTriggers();
    }
    // Stable, so that findings on the same line stay in the order in which the checks made them.
    std::stable_sort(result_.Findings.begin(), result_.Findings.end(),
                     [](const Finding& a, const Finding& b) { return a.Line < b.Line; });
    return std::move(result_);
  }

 private:
  std::int64_t LineOf(std::int64_t offset) const { return view_.LineOf(offset); }

  // What the game misses of the file for its size or a NUL.
  void CheckSize() {
    const std::string cut = CutAdvice(size_, view_.OverlayLineBytes);
    // A first unseen line of 0 means that the game sees the whole file.
    if (view_.FirstLineUnseen != 0) {
      std::string text;
      if (view_.Game.CutAtNul) {
        text = "a NUL byte ends the text the game reads: it sees nothing after it";
      } else {
        text = "the file has " + Bytes(view_.FileSize) + " bytes and the game reads the first " +
               Bytes(GameTextLimit) + ": it sees nothing from here on";
      }
      text += " (" + Lines(view_.FirstLineUnseen, view_.Lines) + ")";
      std::vector<std::string> lost;
      // A header line of 0, for a section Fortix did not find, never passes this test, because the
      // first unseen line is at least 1 here.
      if (view_.FortixStructuresHeader >= view_.FirstLineUnseen)
        lost.push_back("the [Structures] section on line " +
                       NumberToText(view_.FortixStructuresHeader));
      for (std::int64_t header : view_.FortixBaseHeaders)
        if (header >= view_.FirstLineUnseen) {
          lost.push_back("the [Base] section on line " + NumberToText(header));
          // One [Base] header is enough, which keeps the list at two items or fewer, as the
          // joining below expects.
          break;
        }
      if (!lost.empty())
        text += ", " + (lost.size() == 1 ? lost[0] : lost[0] + " and " + lost[1]) + " among them";
      if (!view_.Game.CutAtNul)
        text +=
            "; no room is left for its list of [Structures] keys either, so its structure "
            "reader goes past its buffer and the mission may crash";
      Add(result_, FindingKind::Error, view_.FirstLineUnseen, "", text,
          view_.Game.CutAtNul ? "delete the NUL byte" : cut);
      // A text cut at the size limit has already been reported as leaving no room for the key
      // list. After a NUL the text may be short, and its key list is still worth checking.
      if (!view_.Game.CutAtNul) return;
    }
    const GameKeyList& keys = view_.StructureKeys;
    // Without the section there are no keys to fit; CheckStructures reports that it is absent.
    if (!view_.Structures) return;
    // Tested before the count of admitted keys: with an overrun no key fits, and a finding about
    // the first key would hide the larger trouble.
    if (size_.Overrun) {
      Add(result_, FindingKind::Error, LineOf(view_.Structures->Header), "[Structures]",
          "after the game's " + Bytes(view_.Game.Length()) + " bytes of text its " +
              Bytes(GameBufferSize) +
              "-byte buffer has no room for the list of keys: the structure reader goes past "
              "its end, and the mission may crash",
          cut);
    } else if (keys.Admitted < keys.Keys.size()) {
      // The keys that fit are the first ones of the list, so this index is the first key without
      // room. One finding stands for all the lost keys: with 97 of 100 admitted it names the 98th
      // "and the 2 after it".
      const ListedKey& first = keys.Keys[keys.Admitted];
      const std::int64_t lost = static_cast<std::int64_t>(keys.Keys.size() - keys.Admitted) - 1;
      Add(result_, FindingKind::Error, LineOf(first.LineAt),
          "[Structures] " + std::string(first.Key),
          "no room for this key: after the game's " + Bytes(view_.Game.Length()) +
              " bytes of text its " + Bytes(GameBufferSize) + "-byte buffer holds " +
              NumberToText(static_cast<std::int64_t>(keys.Admitted)) + " of the " +
              NumberToText(static_cast<std::int64_t>(keys.Keys.size())) +
              " [Structures] keys, so this structure" +
              (lost == 0   ? std::string(" is")
               : lost == 1 ? std::string(" and the one after it are")
                           : " and the " + NumberToText(lost) + " after it are") +
              " never created",
          cut);
    }
  }

  // True when the line ends leave the game nothing to read: then that is the one finding.
  bool CheckLineEnds() {
    // Just a text with one kind of line end throughout is caught here. A mixed file goes on to the
    // other checks, which name the single lines that suffer from it.
    if (!view_.TextHasCR && view_.TextHasLF) {
      Add(result_, FindingKind::Error, 1, "",
          "the lines end in LF alone, and the game ends every value at a CR: it finds no value "
          "at all, takes the player for GoodGuy and Count for 0, and its structure reader works "
          "on values it never filled; the mission may crash",
          SaveWithCRLF);
      return true;
    }
    if (view_.TextHasCR && !view_.TextHasLF) {
      Add(result_, FindingKind::Error, 1, "",
          "the lines end in CR alone, and the game starts a line only after a LF: it finds no "
          "section and no key, and without [Structures] its structure reader reads memory it "
          "never filled; the mission may crash",
          SaveWithCRLF);
      return true;
    }
    return false;
  }

  void CheckPlayer() {
    const PlayerReading& player = view_.Player;
    // Set before any return below, because CheckBase and CheckTriggers use the side even when the
    // player itself is reported.
    base_.BaseSide = std::string(scenario::BaseSideFor(player.Player));
    const GameValue& value = player.Value;
    // Stays 0 when the game found no key, and the finding then needs a line from elsewhere.
    const std::int64_t valueLine = value.KeyAt >= 0 ? LineOf(value.KeyAt) : 0;
    if (value.Found() && !player.IsSide) {
      Add(result_, FindingKind::Error, valueLine, "[Basic] Player",
          "the game's player " + Quoted(player.Player) + ValueNote(view_, value) +
              " is none of the ten sides: the mission crashes",
          EqualsElsewhere(view_, value) ? EqualsAfterKey : std::string("write one of ") + TheSides);
      return;
    }
    // From here on the player is one the mission can start with, and at most one reason is given
    // for how the game came to it. The failed outcomes are tested first, so that the
    // EqualsElsewhere branch deals only with a value that was found.
    std::string why, advice;
    std::int64_t line = valueLine;
    if (value.Result == GameValue::Outcome::NoCR) {
      why = ": no CR ends the value of line " + NumberToText(valueLine) +
            ", so the game takes its default";
      advice = EndWithCRLF;
    } else if (value.Result == GameValue::Outcome::NoEquals) {
      why = ": no \"=\" follows the key of line " + NumberToText(valueLine) +
            ", so the game takes its default";
      advice = "write Player=";
    } else if (EqualsElsewhere(view_, value)) {
      why = ValueNote(view_, value);
      advice = EqualsAfterKey;
    } else if (value.Found() && value.Value.empty()) {
      why = ": the value of line " + NumberToText(valueLine) + " is empty";
      advice = "write the player's side after \"Player=\"";
    } else if (!value.Found() && player.Basic) {
      // The one outcome left here is a key that was not found, so a line that nearly has it is
      // looked for, and the finding moves to that line.
      if (const std::optional<NearMiss> miss = NearMissOf(view_, *player.Basic, "Player")) {
        why =
            ": it does not take " + Quoted(miss->Written) + " on line " + NumberToText(miss->Line);
        advice = miss->Advice;
        line = miss->Line;
      } else {
        why = ": it finds no Player key in [Basic]";
        advice = "write the player's side as Player= in [Basic]";
      }
    } else if (!player.Basic) {
      why = ": it finds no [Basic] section";
      // A byte-order mark stands before the first header, which then is not at a line start.
      advice = view_.Game.Text.rfind("\xEF\xBB\xBF[", 0) == 0
                   ? "save the file without the byte-order mark at its start"
                   : "add a [Basic] section with the player's side as Player=";
    }
    const std::string fortix = view_.FortixPlayer.value_or("");
    const bool same = scenario::EqualsUpper(fortix, scenario::UpperText(player.Player));
    // Agreement alone is not enough to stay silent: when the game arrives at the same side by its
    // default, or through another line's value, the advice is set and the finding is still made.
    if (same && advice.empty()) return;
    std::string text = "the game's player is " + Quoted(player.Player) + why;
    // The text gets this second half when Fortix works with another side. Advice on the game's own
    // reading, if there is any, is kept, since that is the line to mend first.
    if (!same) {
      text += view_.FortixPlayer ? "; Fortix's list is made for " + Quoted(fortix) + " (line " +
                                       NumberToText(view_.FortixPlayerLine) + ")"
                                 : "; Fortix finds no \"Player=\" line";
      text += ": the list shows the wrong side's structures";
      // Fortix takes the last line anywhere that holds "Player=", untrimmed.
      if (advice.empty() && view_.FortixPlayer)
        advice = scenario::EqualsUpper(TrimBlanks(fortix), scenario::UpperText(player.Player))
                     ? "write the side without blanks around it"
                     : "write \"Player=\" only in the Player line of [Basic]";
    }
    // With no line from the game's reading, the one where Fortix found its player is used.
    Add(result_, FindingKind::Warning, line != 0 ? line : view_.FortixPlayerLine, "[Basic] Player",
        text, advice);
  }

  void CheckStructures() {
    if (!view_.Structures) {
      std::string text = "the game finds no [Structures] section";
      if (view_.FortixStructuresHeader != 0)
        text += " in what it reads (Fortix's is on line " +
                NumberToText(view_.FortixStructuresHeader) + ")";
      // Fortix's header within the text is one the game misses for the line end before it.
      const bool inText =
          view_.FortixStructuresHeader != 0 &&
          view_.FortixStructuresHeader <= static_cast<std::int64_t>(view_.LineStarts.size()) &&
          (view_.FirstLineUnseen == 0 || view_.FortixStructuresHeader < view_.FirstLineUnseen);
      Add(result_, FindingKind::Error, std::max<std::int64_t>(view_.FortixStructuresHeader, 1),
          "[Structures]",
          text + ": its structure reader reads memory it never filled, and the mission may crash",
          view_.FortixStructuresHeader == 0 ? std::string("add a [Structures] section")
          : inText                          ? std::string("end the line before it with CR LF")
                                            : CutAdvice(size_, view_.OverlayLineBytes));
      return;
    }
    const GameSection& section = *view_.Structures;
    // Without a player line this is empty, and each line whose field 2 is not empty then counts as
    // listed.
    const std::string fortixPlayer = scenario::UpperText(view_.FortixPlayer.value_or(""));
    // Fortix lists every line whose field 2 is not the player's side.
    auto listedText = [&](std::int64_t at) {
      const bool listed =
          !scenario::EqualsUpper(scenario::FieldView(LineAt(view_, at), 2), fortixPlayer);
      return listed ? std::string("; Fortix lists it all the same") : std::string();
    };
    // The lines that gave a key, so that the loop below can pick out the ones that gave none.
    std::set<std::int64_t> keyLines;
    for (const ListedKey& key : view_.StructureKeys.Keys) keyLines.insert(key.LineAt);
    for (std::int64_t start : SectionLineStarts(view_.Game.Text, section)) {
      // EmptyKeyAt is -1 when no empty key ended the list, which no line start equals. Past such a
      // line nothing is reported line by line, as the game does not get there.
      if (start == view_.StructureKeys.EmptyKeyAt) {
        Add(result_, FindingKind::Error, LineOf(start), "[Structures]",
            "an empty key ends the game's list of [Structures] keys: it creates no structure "
            "from this line on",
            "give the line a key");
        break;
      }
      if (keyLines.count(start) != 0) continue;
      const std::string_view trimmed = TrimBlanks(LineAt(view_, start));
      // Empty lines and comments are meant to give no key. What remains is a line with text but no
      // "=".
      if (trimmed.empty() || trimmed.front() == ';') continue;
      Add(result_, FindingKind::Warning, LineOf(start), "[Structures]",
          "no \"=\": the game creates nothing from this line" + listedText(start),
          "write the line as KEY=VALUE");
    }
    for (const StructureReading& s : view_.StructureLines) {
      // The keys without room are already covered by the single finding of CheckSize.
      if (!s.Admitted) break;
      CheckStructure(s, listedText(s.Key.LineAt));
    }
  }

  // Follows one listed key through the game's steps and stops at the first that fails: the lookup
  // of the key, the end of the value, the number of fields, then owner and code. A structure that
  // passes them all goes into base_.Created for the [Base] check.
  void CheckStructure(const StructureReading& s, const std::string& listed) {
    const std::int64_t line = LineOf(s.Key.LineAt);
    const std::string key = "[Structures] " + std::string(s.Key.Key);
    const GameValue& value = s.Value;
    // The game lists the keys first and looks each one up afterwards, and the lookup may land on
    // another line or on none. With two lines "000=...", both lookups give the first line, so the
    // second one is reported here.
    if (value.KeyAt != s.Key.LineAt) {
      // True when the line begins with a blank or a tab: the listing trims it away, but the lookup
      // wants the key right at the line start.
      const bool blank = LineAt(view_, s.Key.LineAt).find_first_not_of(" \t") != 0;
      if (!value.Found() && value.Result == GameValue::Outcome::NoKey) {
        Add(result_, FindingKind::Error, line, key,
            blank ? "a blank before the key: the game lists " + Quoted(s.Key.Key) +
                        " but finds no line that begins with it, so this structure is never "
                        "created"
                  : "the game lists " + Quoted(s.Key.Key) +
                        " but does not find it: the key must be followed by \"=\", so this "
                        "structure is never created",
            blank ? "write the key at the start of the line" : "write \"=\" right after the key");
      } else {
        // Here the lookup did take a key, so KeyAt is a real offset and has a line.
        const std::int64_t other = LineOf(value.KeyAt);
        Add(result_, FindingKind::Error, line, key,
            "the game reads line " + NumberToText(other) +
                " for this key: this structure is never created, and the one of line " +
                NumberToText(other) + " twice",
            "give this structure a key of its own");
      }
      return;
    }
    // Only a missing CR can be the cause at this point: a listed key has an "=" on its own line,
    // so the search for one succeeds.
    if (!value.Found()) {
      Add(result_, FindingKind::Error, line, key,
          "no CR ends the value: the game's structure reader works on a value it never "
          "filled, and the mission may crash",
          EndWithCRLF);
      return;
    }
    const std::string note = ValueNote(view_, value);
    // Must come before the fields are indexed below. The note goes into this text, because a cut
    // or a line end in LF alone may be why fields are missing.
    if (s.Fields.size() < 6) {
      Add(result_, FindingKind::Error, line, key,
          "the value" + note + " has " + NumberToText(static_cast<std::int64_t>(s.Fields.size())) +
              " of its six fields: the mission crashes",
          "write all six fields after the \"=\"");
      return;
    }
    if (!note.empty())
      Add(result_, FindingKind::Warning, line, key, "the game reads the value" + note,
          value.Value.find('\n') != std::string::npos ? SaveWithCRLF : "shorten the value");
    const std::string& owner = s.Fields[0];
    const std::string& code = s.Fields[1];
    // Owner and code are judged independently, and each fault adds one entry to both lists, so a
    // line with two faults gets one finding that names both.
    std::vector<std::string> reasons, advice;
    // Blanks are tested before the name, so that " GoodGuy" is told about its blank and not that
    // it is no side.
    if (TrimBlanks(owner) != owner) {
      reasons.push_back("blanks around the owner " + Quoted(owner));
      advice.push_back("write the owner without blanks");
    } else if (!scenario::IsGameSide(owner)) {
      reasons.push_back(Quoted(owner) + " is not a side");
      advice.push_back(std::string("write one of ") + TheSides);
    }
    if (TrimBlanks(code) != code) {
      reasons.push_back("blanks around the code " + Quoted(code));
      advice.push_back("write the code without blanks");
    } else if (scenario::KindOfCode(code) == scenario::CodeKind::Unknown) {
      reasons.push_back("it does not know the code " + Quoted(code));
      advice.push_back("write a structure code the game knows");
    }
    if (reasons.empty()) {
      const GameNumber cell = ReadGameNumber(s.Fields[3]);
      // A cell number past 32 bits is stored as -1, the value Structure has by default, since what
      // the game makes of it is undefined.
      base_.Created.push_back({line, owner, code, cell.TooLarge ? -1 : cell.Value});
      return;
    }
    std::string text = "the game does not create this structure: ";
    // Reasons are joined with "; " and the advice with ", and ", so that each reads as one
    // sentence.
    for (std::size_t i = 0; i < reasons.size(); ++i) text += (i ? "; " : "") + reasons[i];
    std::string todo;
    for (std::size_t i = 0; i < advice.size(); ++i) todo += (i ? ", and " : "") + advice[i];
    Add(result_, FindingKind::Warning, line, key, text + listed, todo);
  }

  void CheckTriggers() {
    // One entry that does not crash the game is enough for a base to rebuild. With no entries
    // any_of gives false, and the missing trigger is not reported.
    const bool rebuilds = std::any_of(view_.BaseEntries.begin(), view_.BaseEntries.end(),
                                      [](const BaseReading& e) { return !e.Crashes(); });
    if (!rebuilds) return;
    // One production trigger for the base's side settles it; the case of the letters does not
    // matter.
    for (const std::string& house : view_.ProductionHouses)
      if (scenario::EqualsUpper(house, scenario::UpperText(base_.BaseSide))) return;
    // Without a [Triggers] section the finding goes to the [Base] header. This counts on entries
    // being present only when the view has a [Base] section.
    const std::int64_t line = LineOf(view_.Triggers ? view_.Triggers->Header : view_.Base->Header);
    Add(result_, FindingKind::Warning, line, "[Triggers]",
        "no trigger with the action Production names " + base_.BaseSide +
            ", the base's side: its production never starts, so the base is never rebuilt",
        "add a [Triggers] line whose action is Production and whose house is " + base_.BaseSide);
  }

  const ScenarioView& view_;
  SizeReading size_;
  // Filled step by step by CheckPlayer and CheckStructures, and complete only when CheckBase is
  // called.
  BaseContext base_;
  CheckResult result_;
};

}  // namespace

void Add(CheckResult& result, FindingKind kind, std::int64_t line, std::string key,
         std::string text, std::string advice) {
  result.Findings.push_back({kind, line, std::move(key), std::move(text), std::move(advice)});
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Cell 330 is row 5 of 64 columns with 10 left over, so x is 10 and y is 5.
std::string CellText(std::int64_t cell) {
  std::string text;
  scenario::AppendCellText(text, cell % 64, cell / 64);
  return text;
}

std::string Lines(std::int64_t first, std::int64_t last) {
  return first == last ? "line " + NumberToText(first)
                       : "lines " + NumberToText(first) + " to " + NumberToText(last);
}

// Looks for the first line whose trimmed key equals the wanted one in any case, yet is written in
// a way the lookup refuses. A line with none of the faults tested below is passed over, and the
// search goes on.
std::optional<NearMiss> NearMissOf(const ScenarioView& view, const GameSection& section,
                                   std::string_view wanted) {
  for (std::int64_t start : SectionLineStarts(view.Game.Text, section)) {
    const std::string_view line = LineAt(view, start);
    const std::size_t end = line.find_first_of("=");
    const std::string_view raw = line.substr(0, end);
    const std::string_view key = TrimBlanks(raw);
    if (!scenario::EqualsUpper(key, scenario::UpperText(wanted))) continue;
    NearMiss miss{view.LineOf(start), std::string(key), ""};
    // The key has matched a wanted name, so neither it nor the raw text is empty and front() is
    // valid. The tests run from left to right: for " count=3" the blank before the key is
    // reported, not the small letter.
    if (raw.front() == ' ' || raw.front() == '\t')
      miss.Advice = "write the key at the start of the line";
    else if (key.front() != wanted.front())
      miss.Advice = "write the key as " + std::string(wanted);
    else if (raw.size() > key.size() && raw[key.size()] != ' ')
      miss.Advice = "write \"=\" right after the key";
    else
      continue;
    return miss;
  }
  return std::nullopt;
}

bool EqualsElsewhere(const ScenarioView& view, const GameValue& value) {
  // EqualsAt is -1 when no "=" was found, and that must be ruled out before it is turned into a
  // line.
  return value.EqualsAt >= 0 && view.LineOf(value.EqualsAt) != view.LineOf(value.KeyAt);
}

std::string ValueNote(const ScenarioView& view, const GameValue& value, bool cut) {
  // Failed lookups get no note, as the callers word those themselves. It also means that a CR
  // follows the value, so the search for one below succeeds.
  if (!value.Found()) return "";
  std::string note;
  if (EqualsElsewhere(view, value))
    note += " (its line has no \"=\": the game takes the value of line " +
            NumberToText(view.LineOf(value.EqualsAt)) + ")";
  else if (value.Value.find('\n') != std::string::npos)
    note += " (its line ends in LF alone: the value runs on to the CR of line " +
            NumberToText(view.LineOf(static_cast<std::int64_t>(
                std::string_view(view.Game.Text).find('\r', value.ValueAt)))) +
            ")";
  // Added to either note above or standing alone, since a value that runs on over several lines is
  // often cut as well.
  if (cut && value.Cut) note += " (cut at " + NumberToText(GameValueLimit) + " characters)";
  return note;
}

// Each call makes a new Checker, because Run leaves the old one without its findings.
CheckResult CheckScenario(const ScenarioView& view) { return Checker(view).Run(); }

}  // namespace check

#include "check/scenario_check.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "check/game_rules.h"
#include "scenario/game_codes.h"
#include "scenario/text_helpers.h"

namespace check {
namespace {

using scenario::BaseKey;
using scenario::BaseSideFor;
using scenario::CodeKind;
using scenario::IsGameSide;
using scenario::KindOfCode;
using scenario::NameOfCode;
using scenario::NumberToText;

// Missing [Base] keys are listed one by one up to this many: a mistyped Count of millions
// would otherwise bury the report.
constexpr std::int64_t MissingKeysListed = 100;

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string Lines(std::int64_t first, std::int64_t last) {
  return first == last ? "line " + NumberToText(first)
                       : "lines " + NumberToText(first) + " to " + NumberToText(last);
}

std::string CellText(std::int64_t x, std::int64_t y) {
  std::string text;
  scenario::AppendCellText(text, x, y);
  return text;
}

std::string Possessive(std::string_view owner) { return std::string(owner) + "'s"; }

// A structure the game creates at the start of the mission.
struct Structure {
  std::int64_t Line = 0;
  std::string_view Owner, Code;
  std::int64_t Cell = -1;
};

// The value's fields, split at commas as the game's structure and base readers split them.
std::string_view ValueField(std::string_view value, int n) {
  for (int field = 1;; ++field) {
    const std::size_t comma = value.find(',');
    if (field == n) return value.substr(0, comma);
    if (comma == std::string_view::npos) return {};
    value.remove_prefix(comma + 1);
  }
}

// A line of [Base] with its key and value.
struct BaseEntry {
  std::int64_t Line = 0;
  KeyValue Kv;
};

struct KeyLimit {
  std::int64_t Keys = 0;       // keys in the game's [Structures]
  std::int64_t Fitting = 0;    // those that fit the buffer after the text
  std::int64_t FirstLost = 0;  // the line of the first that does not, or 0
  std::string FirstLostKey;
};

KeyLimit KeysAfterText(const ScenarioView& view) {
  KeyLimit limit;
  if (!view.Structures) return limit;
  std::int64_t room = KeyRoomAfter(view.TextLength);
  for (const ScenarioLine& line : view.Structures->Lines) {
    const std::optional<KeyValue> kv = SplitKeyValue(line.Text);
    if (!kv) continue;
    ++limit.Keys;
    if (limit.FirstLost != 0) continue;
    if (KeyBytes(kv->Key) > room) {
      limit.FirstLost = line.Number;
      limit.FirstLostKey = kv->Key;
      continue;
    }
    room -= KeyBytes(kv->Key);
    ++limit.Fitting;
  }
  return limit;
}

class Checker {
 public:
  explicit Checker(const ScenarioView& view) : view_(view), keys_(KeysAfterText(view)) {}

  CheckResult Run() {
    CheckSize();
    CheckPlayer();
    CheckStructures();
    CheckBase();
    std::stable_sort(result_.Findings.begin(), result_.Findings.end(),
                     [](const Finding& a, const Finding& b) { return a.Line < b.Line; });
    return std::move(result_);
  }

 private:
  void Add(FindingKind kind, std::int64_t line, std::string key, std::string text) {
    result_.Findings.push_back({kind, line, std::move(key), std::move(text)});
  }

  void CheckSize() {
    if (view_.FirstLineUnseen != 0) {
      std::string text;
      if (view_.NulLine != 0) {
        text = "a NUL byte ends the text the game reads: it sees nothing after it";
      } else {
        text = "the file has " + Bytes(view_.FileSize) + " bytes and the game reads the first " +
               Bytes(GameTextLimit) + ": it sees nothing from here on";
      }
      text += " (" + Lines(view_.FirstLineUnseen, view_.Lines) + ")";
      std::vector<std::string> lost;
      if (view_.FirstStructuresHeader >= view_.FirstLineUnseen)
        lost.push_back("the [Structures] section on line " +
                       NumberToText(view_.FirstStructuresHeader));
      for (std::int64_t header : view_.BaseHeaders)
        if (header >= view_.FirstLineUnseen) {
          lost.push_back("the [Base] section on line " + NumberToText(header));
          break;
        }
      if (!lost.empty())
        text += ", " + (lost.size() == 1 ? lost[0] : lost[0] + " and " + lost[1]) + " among them";
      Add(FindingKind::Error, view_.FirstLineUnseen, "", text);
    }
    if (keys_.FirstLost != 0) {
      const std::int64_t lost = keys_.Keys - keys_.Fitting - 1;
      Add(FindingKind::Error, keys_.FirstLost, "[Structures] " + keys_.FirstLostKey,
          "no room for this key: after the game's " + Bytes(view_.TextLength) +
              " bytes of text its " + Bytes(GameBufferSize) + "-byte buffer holds " +
              NumberToText(keys_.Fitting) + " of the " + NumberToText(keys_.Keys) +
              " [Structures] keys, so this structure" +
              (lost == 0   ? std::string(" is")
               : lost == 1 ? std::string(" and the one after it are")
                           : " and the " + NumberToText(lost) + " after it are") +
              " never created");
    }
  }

  void CheckPlayer() {
    std::optional<std::string_view> game;
    std::int64_t gameLine = 0;
    if (view_.Basic) {
      for (const ScenarioLine& line : view_.Basic->Lines) {
        const std::optional<KeyValue> kv = SplitKeyValue(line.Text);
        if (kv && GameKeyMatches(kv->Key, "Player")) {
          game = kv->Value, gameLine = line.Number;
          break;
        }
      }
    }
    gamePlayer_ = game.value_or("");
    const std::string fortix = view_.FortixPlayer.value_or("");
    if (scenario::EqualsUpper(fortix, scenario::UpperText(gamePlayer_))) return;
    std::string text = game          ? "the game's player is " + Quoted(*game)
                       : view_.Basic ? std::string("the game finds no Player key in [Basic]")
                                     : std::string("the game finds no [Basic] section");
    text += view_.FortixPlayer ? "; Fortix's list is made for " + Quoted(fortix) + " (line " +
                                     NumberToText(view_.FortixPlayerLine) + ")"
                               : "; Fortix finds no \"Player=\" line";
    text += ": the list shows the wrong side's structures";
    Add(FindingKind::Warning, gameLine != 0 ? gameLine : view_.FortixPlayerLine, "[Basic] Player",
        text);
  }

  void CheckStructures() {
    if (!view_.Structures) return;
    const std::string fortixPlayer = scenario::UpperText(view_.FortixPlayer.value_or(""));
    std::int64_t keyNumber = 0;
    for (const ScenarioLine& line : view_.Structures->Lines) {
      if (line.Text.empty() || line.Text.front() == ';') continue;
      // Fortix lists every line whose field 2 is not the player's side.
      const bool listed = !scenario::EqualsUpper(scenario::FieldView(line.Text, 2), fortixPlayer);
      const std::string listedText = listed ? "; Fortix lists it all the same" : "";
      const std::optional<KeyValue> kv = SplitKeyValue(line.Text);
      if (!kv) {
        Add(FindingKind::Warning, line.Number, "[Structures]",
            "no \"=\": the game creates nothing from this line" + listedText);
        continue;
      }
      const std::string key = "[Structures] " + std::string(kv->Key);
      const std::string_view owner = ValueField(kv->RawValue, 1);
      const std::string_view code = ValueField(kv->RawValue, 2);
      std::vector<std::string> reasons;
      if (TrimBlanks(owner) != owner)
        reasons.push_back("blanks around the owner " + Quoted(owner));
      else if (!IsGameSide(owner))
        reasons.push_back(Quoted(owner) + " is not a side");
      if (TrimBlanks(code) != code)
        reasons.push_back("blanks around the code " + Quoted(code));
      else if (code.empty())
        reasons.push_back("no code");
      else if (KindOfCode(code) == CodeKind::Unknown)
        reasons.push_back("it does not know the code " + Quoted(code));
      const bool read = ++keyNumber <= keys_.Fitting || keys_.FirstLost == 0;
      if (reasons.empty()) {
        if (read) {
          const std::optional<std::uint32_t> cell = GameNumber(ValueField(kv->RawValue, 4));
          created_.push_back({line.Number, owner, code,
                              cell ? static_cast<std::int32_t>(*cell) : std::int64_t{-1}});
        }
        continue;
      }
      std::string text = "the game does not create this structure: ";
      for (std::size_t i = 0; i < reasons.size(); ++i) text += (i ? "; " : "") + reasons[i];
      Add(FindingKind::Warning, line.Number, key, text + listedText);
    }
  }

  const Structure* StandingOn(std::int64_t cell, std::string_view code) const {
    for (const Structure& s : created_)
      if (s.Cell == cell && scenario::EqualsUpper(s.Code, scenario::UpperText(code))) return &s;
    return nullptr;
  }

  void CheckBase() {
    if (!view_.Base) return;
    result_.HasBase = true;
    const GameSection& base = *view_.Base;
    for (std::int64_t header : view_.BaseHeaders)
      if (header != base.HeaderLine)
        Add(FindingKind::Warning, header, "[Base]",
            "another [Base] section: the game reads only the one on line " +
                NumberToText(base.HeaderLine));

    std::vector<BaseEntry> entries;
    for (const ScenarioLine& line : base.Lines) {
      if (std::optional<KeyValue> kv = SplitKeyValue(line.Text)) {
        entries.push_back({line.Number, *kv});
      } else if (!line.Text.empty() && line.Text.front() != ';') {
        Add(FindingKind::Warning, line.Number, "[Base]",
            "not a key=value line: the game ignores it");
      }
    }

    // Count, as the game looks it up: the first line whose key it takes for "Count".
    std::optional<std::int64_t> count;
    std::int64_t countLine = base.HeaderLine;
    const BaseEntry* countEntry = nullptr;
    for (const BaseEntry& e : entries)
      if (GameKeyMatches(e.Kv.Key, "Count")) {
        countEntry = &e;
        break;
      }
    if (!countEntry) {
      std::string text = "Count is missing: the game rebuilds nothing from this section";
      for (const BaseEntry& e : entries)
        if (scenario::EqualsUpper(e.Kv.Key, "COUNT")) {
          text += " (it does not read " + Quoted(e.Kv.Key) + " on line " + NumberToText(e.Line) +
                  ": the key begins with a capital C)";
          break;
        }
      Add(FindingKind::Error, base.HeaderLine, "[Base] Count", text);
    } else {
      countLine = countEntry->Line;
      const std::optional<std::uint32_t> number = GameNumber(countEntry->Kv.Value);
      if (!number) {
        Add(FindingKind::Error, countLine, "[Base] Count",
            Quoted(countEntry->Kv.Value) + " is not a number: the game rebuilds nothing");
      } else if (static_cast<std::int32_t>(*number) < 0) {
        Add(FindingKind::Error, countLine, "[Base] Count",
            NumberToText(static_cast<std::int32_t>(*number)) +
                " is negative: the game rebuilds nothing");
      } else {
        count = static_cast<std::int32_t>(*number);
      }
    }

    // The keys: the first line of each key is the one the game reads.
    std::unordered_map<std::string_view, std::int64_t> firstLine;
    std::map<std::int64_t, const BaseEntry*> numbered;  // keys that the game asks for by number
    for (const BaseEntry& e : entries) {
      const std::string key = "[Base] " + std::string(e.Kv.Key);
      if (auto [at, fresh] = firstLine.emplace(e.Kv.Key, e.Line); !fresh) {
        Add(FindingKind::Warning, e.Line, key,
            "the key appears again: the game reads only line " + NumberToText(at->second));
        continue;
      }
      if (&e == countEntry || scenario::EqualsUpper(e.Kv.Key, "COUNT")) continue;
      const std::string_view k = e.Kv.Key;
      const bool digits = !k.empty() && k.size() <= 18 &&
                          k.find_first_not_of("0123456789") == std::string_view::npos;
      const std::int64_t n = digits ? std::stoll(std::string(k)) : -1;
      if (!digits || BaseKey(n) != k) {
        Add(FindingKind::Warning, e.Line, key,
            "not a three-digit number: the game never reads this key");
      } else if (count && n >= *count) {
        Add(FindingKind::Warning, e.Line, key,
            "beyond Count=" + NumberToText(*count) +
                (*count == 0 ? std::string(" (the game reads no key)")
                             : " (keys 000 to " + BaseKey(*count - 1) + ")") +
                ": the game ignores it");
      } else {
        numbered.emplace(n, &e);
      }
    }
    if (!count) return;
    CheckEntries(*count, countLine, numbered);
  }

  void CheckEntries(std::int64_t count, std::int64_t countLine,
                    const std::map<std::int64_t, const BaseEntry*>& numbered) {
    result_.Count = count;
    const std::string baseSide(BaseSideFor(gamePlayer_));
    const std::string range = "000 to " + BaseKey(std::max<std::int64_t>(count - 1, 0));
    std::int64_t missingListed = 0;
    const std::int64_t missingTotal = count - static_cast<std::int64_t>(numbered.size());
    std::unordered_map<std::int64_t, std::string> onCell;  // cell: the first entry's key and line
    std::string waitsOn;  // the first entry that is never built: every later one waits on it
    for (std::int64_t i = 0; i < count; ++i) {
      const auto found = numbered.find(i);
      if (found != numbered.end()) {
        CheckEntry(i, count, *found->second, baseSide, onCell, waitsOn);
        continue;
      }
      const std::string key = BaseKey(i);
      if (missingListed < MissingKeysListed) {
        ++missingListed;
        Add(FindingKind::Error, countLine, "[Base] " + key,
            "missing: Count=" + NumberToText(count) + " makes the game read keys " + range +
                ", and it gets nothing it can use here; the mission may crash");
        result_.RebuildOrder.push_back(key + "  missing");
        continue;
      }
      // One line for the rest of the missing keys; then only the entries that are there.
      const std::int64_t rest = missingTotal - missingListed;
      Add(FindingKind::Error, countLine, "[Base]",
          NumberToText(rest) + " more keys between " + key + " and " + BaseKey(count - 1) +
              " are missing too; the mission may crash");
      result_.RebuildOrder.push_back("...  " + NumberToText(rest) + " more keys missing");
      for (auto next = numbered.lower_bound(i); next != numbered.end(); ++next)
        CheckEntry(next->first, count, *next->second, baseSide, onCell, waitsOn);
      break;
    }
  }

  void CheckEntry(std::int64_t i, std::int64_t count, const BaseEntry& e,
                  const std::string& baseSide,
                  std::unordered_map<std::int64_t, std::string>& onCell, std::string& waitsOn) {
    const std::string number = BaseKey(i);
    const std::string key = "[Base] " + number;
    const std::string_view value = e.Kv.Value;
    const std::int64_t after = count - 1 - i;
    const std::string holdsUp =
        after == 0   ? ""
        : after == 1 ? ", and it holds up the entry after it"
                     : ", and it holds up the " + NumberToText(after) + " entries after it";
    const std::string waiting = waitsOn.empty() ? "" : "; waits on " + waitsOn;
    const std::size_t comma = value.find(',');
    if (comma == std::string_view::npos) {
      Add(FindingKind::Error, e.Line, key,
          "the value " + Quoted(value) +
              " has no comma: the game gets no coordinate, and the mission may crash");
      result_.RebuildOrder.push_back(number + "  " + Quoted(value) + ": no coordinate");
      return;
    }
    const std::string_view code = value.substr(0, comma);
    if (code.empty()) {
      Add(FindingKind::Error, e.Line, key,
          "the code is empty: the game's reader takes the coordinate for the code and then "
          "finds no coordinate; the mission may crash");
      result_.RebuildOrder.push_back(number + "  no code");
      return;
    }
    const std::string_view coordinateText = ValueField(value.substr(comma + 1), 1);
    const std::optional<std::uint32_t> coordinate = GameNumber(coordinateText);
    if (!coordinate) {
      Add(FindingKind::Error, e.Line, key,
          "the coordinate " + Quoted(coordinateText) + " is not a number");
      result_.RebuildOrder.push_back(number + "  " + std::string(code) + ": no coordinate");
      return;
    }
    const std::int64_t y = *coordinate >> 24, x = (*coordinate >> 8) & 0xFF;
    const std::int64_t cell = y * 64 + x;
    const std::string where = CellText(x, y);
    bool neverBuilt = false;
    if ((*coordinate & 0x00FF00FFu) != 0) {
      const std::uint32_t meant = *coordinate & 0xFF00FF00u;
      Add(FindingKind::Warning, e.Line, key,
          "the coordinate " + NumberToText(static_cast<std::int32_t>(*coordinate)) +
              " has bits outside the row and column bytes: no building stands on it, so the "
              "entry never counts as built" +
              holdsUp + "; probably meant for cell " + NumberToText(cell) + " " + where +
              ", coordinate " + NumberToText(static_cast<std::int32_t>(meant)));
      neverBuilt = true;
    }
    const CodeKind kind = KindOfCode(code);
    if (kind == CodeKind::Unknown) {
      Add(FindingKind::Warning, e.Line, key,
          "the game does not know the code " + Quoted(code) +
              ": the computer player cannot build it" + holdsUp);
      neverBuilt = true;
    } else if (kind == CodeKind::Wall) {
      Add(FindingKind::Warning, e.Line, key,
          std::string(code) +
              " is a wall: the game turns walls into overlays, so the entry "
              "never counts as built" +
              holdsUp);
      neverBuilt = true;
    }
    if (auto [at, fresh] = onCell.emplace(cell, number + " (line " + NumberToText(e.Line) + ")");
        !fresh) {
      Add(FindingKind::Warning, e.Line, key, "on the same cell " + where + " as " + at->second);
    }
    const Structure* standing = StandingOn(cell, code);
    if (standing && !scenario::EqualsUpper(standing->Owner, scenario::UpperText(baseSide))) {
      Add(FindingKind::Warning, e.Line, key,
          "the " + std::string(standing->Code) + " standing here at the start (line " +
              NumberToText(standing->Line) + ") is " + Possessive(standing->Owner) + ": " +
              baseSide + ", the base's side, will rebuild it as its own");
    }

    std::string name = NameOfCode(code);
    if (name.empty()) name = "(unknown to the game)";
    std::string shown = number + "  " + std::string(code);
    shown.resize(std::max<std::size_t>(shown.size() + 1, 11), ' ');
    shown += name;
    shown.resize(std::max<std::size_t>(shown.size() + 1, 43), ' ');
    shown += where;
    shown.resize(std::max<std::size_t>(shown.size() + 1, 53), ' ');
    if (standing) {
      shown += "stands there at the start, " + Possessive(standing->Owner) + " (line " +
               NumberToText(standing->Line) + ")";
    } else if (kind == CodeKind::Unknown) {
      shown += "not there at the start, and the game cannot build it";
    } else {
      shown += "not there at the start: built when production starts";
    }
    if (neverBuilt && kind != CodeKind::Unknown) shown += "; never counts as built";
    result_.RebuildOrder.push_back(shown + waiting);
    if (neverBuilt && waitsOn.empty()) waitsOn = number;
  }

  const ScenarioView& view_;
  KeyLimit keys_;
  std::string_view gamePlayer_;
  std::vector<Structure> created_;
  CheckResult result_;
};

}  // namespace

std::string Bytes(std::int64_t n) {
  const std::string digits = NumberToText(n < 0 ? -n : n);
  std::string text = n < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

CheckResult CheckScenario(const ScenarioView& view) { return Checker(view).Run(); }

std::string GameLimitText(const ScenarioView& view) {
  // One line on an 80-column screen.
  if (view.FirstLineUnseen != 0 && view.NulLine == 0) return TextLimitText(view.FileSize);
  const KeyLimit keys = KeysAfterText(view);
  if (keys.FirstLost == 0) return {};
  return Bytes(view.TextLength) + " bytes, past the game's limit of " + Bytes(GameBufferSize) +
         ": it reads " + NumberToText(keys.Fitting) + " of " + NumberToText(keys.Keys) +
         " structures.";
}

std::string TextLimitText(std::int64_t fileSize) {
  return Bytes(fileSize) + " bytes, past the game's limit of " + Bytes(GameTextLimit) +
         ": it does not read the end.";
}

}  // namespace check

// What a terminal sends after an Esc: nothing (the Esc key itself), another key (Alt with it),
// or the control sequence of a key such as an arrow. One reader for every back end that takes
// keys from a terminal, and one table of the sequences that terminals send.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/console/terminal_map.h"

namespace platform {

struct AfterEscape {
  enum class Kind {
    Alone,     // nothing came in time: the Esc key
    Followed,  // `Next` came right after it, starting no sequence
    Sequence,  // `Sequence` came after it: the introducer ("[" or "O") and the rest
  };
  Kind What = Kind::Alone;
  int Next = -1;
  std::string Sequence;
};

// Reads what follows an Esc. `next(first)` gives the next character, or -1 when none comes in
// time; `first` is true for the one right after the Esc. A control sequence ("[") runs to its
// final byte, 0x40 to 0x7E (the Linux console's "[[A" one further), a "O" sequence is one byte
// more; no sequence is read past 32 bytes after its introducer.
template <typename Next>
AfterEscape ReadAfterEscape(Next next) {
  AfterEscape after;
  const int introducer = next(true);
  if (introducer < 0) return after;
  if (introducer != '[' && introducer != 'O') {
    after.What = AfterEscape::Kind::Followed;
    after.Next = introducer;
    return after;
  }
  after.What = AfterEscape::Kind::Sequence;
  after.Sequence += static_cast<char>(introducer);
  for (int c = next(false); c >= 0; c = next(false)) {
    after.Sequence += static_cast<char>(c);
    const bool final = introducer == 'O' || (c >= 0x40 && c <= 0x7E);
    const bool consoleKey = after.Sequence == "[[";
    if ((final && !consoleKey) || after.Sequence.size() > 32) break;
  }
  return after;
}

// The key a sequence (after its Esc) stands for; NamedKey::Other for one not in the table.
NamedKey KeyForSequence(std::string_view sequence);

// Every sequence KeyForSequence knows, with its Esc, for a back end that registers them.
struct KnownSequence {
  char Bytes[8];  // in place rather than a pointer, so that the table is read-only data
  NamedKey Key;
};
std::span<const KnownSequence> KnownSequences();

}  // namespace platform

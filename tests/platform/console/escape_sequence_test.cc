// What follows an Esc, read from a script of characters (-1: none came in time), and the keys
// of the known sequences.
#include "platform/console/escape_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// Feeds the script to ReadAfterEscape one value per call and gives -1 once it is used up, so a
// script that ends early looks like a wait that ran out. Calls made with `first` set are added to
// *firstSeen, which the caller must therefore start at 0.
AfterEscape Read(const std::vector<int>& script, int* firstSeen = nullptr) {
  std::size_t next = 0;
  return ReadAfterEscape([&](bool first) {
    if (first && firstSeen != nullptr) ++*firstSeen;
    return next < script.size() ? script[next++] : -1;
  });
}

TEST(EscapeSequence, WhatFollowsAnEsc) {
  using Kind = AfterEscape::Kind;
  struct Case {
    const char* Name;
    std::vector<int> Script;
    Kind What;
    std::string Sequence;
    int Next;
  };
  // The 'z' at the end of a script is a key typed after the sequence. A reader that went past the
  // final byte would show it in Sequence or in Next.
  const Case cases[] = {
      {"nothing: the Esc key", {}, Kind::Alone, "", -1},
      {"another key", {'x', 'y'}, Kind::Followed, "", 'x'},
      {"a cursor key", {'[', 'A', 'z'}, Kind::Sequence, "[A", -1},
      {"in the other cursor-key mode", {'O', 'B', 'z'}, Kind::Sequence, "OB", -1},
      {"a paging key runs to its final byte", {'[', '6', '~', 'z'}, Kind::Sequence, "[6~", -1},
      {"an O sequence is one byte", {'O', '1', 'A'}, Kind::Sequence, "O1", -1},
      {"the Linux console's F1", {'[', '[', 'A', 'z'}, Kind::Sequence, "[[A", -1},
      {"cut short", {'[', '1', '5'}, Kind::Sequence, "[15", -1},
      // The final bytes run from 0x40 to 0x7E, both ends included; 0x3F is a parameter byte.
      {"a final byte of 0x40", {'[', '2', '@', 'z'}, Kind::Sequence, "[2@", -1},
      {"parameter bytes go on", {'[', '?', '1', 'h', 'z'}, Kind::Sequence, "[?1h", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    int firstReads = 0;
    const AfterEscape after = Read(c.Script, &firstReads);
    EXPECT_EQ(after.What, c.What);
    EXPECT_EQ(after.Sequence, c.Sequence);
    EXPECT_EQ(after.Next, c.Next);
    EXPECT_EQ(firstReads, 1) << "only the read right after the Esc is the first";
  }
  // With 100 parameter bytes and no final byte, only the length limit can end this read: 1
  // introducer and 32 bytes make 33.
  std::vector<int> endless = {'['};
  endless.insert(endless.end(), 100, '1');
  EXPECT_EQ(Read(endless).Sequence.size(), 33u) << "no longer than 32 bytes after the introducer";
}

TEST(EscapeSequence, KnownSequencesGiveTheirKeys) {
  EXPECT_EQ(KeyForSequence("[A"), NamedKey::Up);
  EXPECT_EQ(KeyForSequence("OA"), NamedKey::Up);
  EXPECT_EQ(KeyForSequence("[6~"), NamedKey::PageDown);
  EXPECT_EQ(KeyForSequence("[[E"), NamedKey::F5);
  // A well-formed sequence that the table lacks still gives a key, Other.
  EXPECT_EQ(KeyForSequence("[99~"), NamedKey::Other);
  for (const KnownSequence& known : KnownSequences()) {
    SCOPED_TRACE(known.Bytes + 1);
    // An ASSERT, because everything below skips this first byte: both KeyForSequence and Sequence
    // leave the Esc out.
    ASSERT_EQ(known.Bytes[0], '\033');
    EXPECT_EQ(KeyForSequence(known.Bytes + 1), known.Key);
    // Each is read whole, and no further.
    std::vector<int> script(known.Bytes + 1, known.Bytes + std::char_traits<char>::length(known.Bytes));
    // If the table held a sequence that the reader cuts off early or reads beyond, the comparison
    // below would differ.
    script.push_back('z');
    EXPECT_EQ(Read(script).Sequence, known.Bytes + 1);
  }
}

}  // namespace
}  // namespace platform

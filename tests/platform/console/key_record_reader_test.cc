// How a console key record that stands for several presses of a held key is read.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/console/console_records.h"

namespace {

using platform::DosKey;
using platform::KeyRecord;

// Every key the records give, each record's owed repeats read out before the next is taken.
std::vector<DosKey> KeysOf(const std::vector<KeyRecord>& records) {
  // One reader serves all the records, because it keeps the count of owed repeats between calls.
  platform::KeyRecordReader reader;
  std::vector<DosKey> keys;
  for (const KeyRecord& record : records) {
    // Take gives the first press and Pending the others: a count of 3 is one key from here and two
    // from the loop below.
    if (std::optional<DosKey> key = reader.Take(record)) keys.push_back(*key);
    while (std::optional<DosKey> key = reader.Pending()) keys.push_back(*key);
  }
  return keys;
}

TEST(KeyRecordReader, AHeldKeyGivesItsKeyOncePerPress) {
  const DosKey down{0, 80}, space{32}, brk{3, -1, true};
  struct Case {
    const char* name;
    std::vector<KeyRecord> records;
    std::vector<DosKey> want;
  };
  // A record holds, in order: pressed or released, virtual-key code, character, control-key state
  // and repeat count. 0x28 is the Down key, which has no character and so comes out as 0 and scan
  // code 80.
  const Case cases[] = {
      {"one press", {{true, 0x28, 0, 0, 1}}, {down}},
      {"a count of 0 is still one press", {{true, 0x28, 0, 0, 0}}, {down}},
      {"three presses in one record", {{true, 0x28, 0, 0, 3}}, {down, down, down}},
      {"then the next record", {{true, 0x28, 0, 0, 2}, {true, 0x20, u' ', 0, 1}},
       {down, down, space}},
      {"a held Ctrl-C is one break", {{true, 0x43, 3, 0x0008, 5}}, {brk}},
      {"a release gives nothing, whatever its count", {{false, 0x28, 0, 0, 4}}, {}},
      {"a held modifier gives nothing", {{true, 0x10, 0, 0x0010, 9}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KeysOf(c.records), c.want);
  }
}

TEST(KeyRecordReader, NothingIsOwedBeforeARecordOrAfterTheLastPress) {
  platform::KeyRecordReader reader;
  EXPECT_EQ(reader.Pending(), std::nullopt);
  // With a count of 2, Take hands out one press and leaves one owed; the first Pending pays it and
  // the second finds nothing.
  EXPECT_EQ(reader.Take({true, 0x26, 0, 0, 2}), (DosKey{0, 72}));
  EXPECT_EQ(reader.Pending(), (DosKey{0, 72}));
  EXPECT_EQ(reader.Pending(), std::nullopt);
}

}  // namespace

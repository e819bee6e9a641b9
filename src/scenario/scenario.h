// One scenario's run: its names and files, and what the reading pass found in it. The scenario
// is never edited in place: the driver moves it to the backup name, the reading pass reads the
// backup, and the writer creates the new scenario under the scenario's own name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/file_types.h"
#include "platform/files/text_file.h"
#include "scenario/rebuild_order.h"
#include "scenario/structure_table.h"

namespace scenario {

struct Scenario {
  Scenario() = default;
  Scenario(const Scenario&) = delete;
  Scenario& operator=(const Scenario&) = delete;
  // The held backup is let go with the run that held it.
  ~Scenario() { Backup.Release(); }

  std::string Name;        // from the command line, always containing ".ini"
  std::string BackupName;  // Name less its last four characters, plus ".bak"
  std::string OlderBackupName;  // where an older backup waits while the run may write nothing
  // Bound to BackupName once the backup is made, and held open (and locked) from before the
  // backup is made to the end of the run: the pass and the rewrite read this one file.
  platform::LineReader Backup;
  platform::AtomicWriter Output;  // bound to Name
  std::string Player;  // upper-cased once the file is read
  // The side the game builds every [Base] entry for: BadGuy when the game's player is GoodGuy,
  // GoodGuy otherwise.
  std::string BaseSide;
  StructureTable Table;
  // The old section's entries on cells without a listed structure, after the table's in the list.
  std::vector<KeptEntry> Kept;
  RebuildOrder Order;  // of the table's entries, then the kept ones
};

}  // namespace scenario

// One scenario's run: its names and files, and what the reading passes found in it. The scenario
// is never edited in place: the driver moves it to the backup name, every reading pass reads the
// backup, and the writer creates the new scenario under the scenario's own name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/file_types.h"
#include "platform/files/text_file.h"
#include "scenario/header_offsets.h"
#include "scenario/structure_table.h"

namespace scenario {

// What the player pass, which reads every line of the file anyway, gathers for the two passes
// after it, so that neither reads the file again: the structure lines it filtered with the
// player's side as it stood then, and the cells of the base lines. Only good for the file as it
// was read, and the structures only while the side they were filtered with is the player's.
struct PlayerPassFindings {
  bool Known = false;  // the player pass read the whole file
  platform::FileIdentity File;
  bool StructuresFound = false;
  std::string FilteredWith;    // upper case
  bool PlayerChanged = false;  // after the [Structures] header: the structures are filtered anew
  std::vector<StructureEntry> Table;
  bool BaseFound = false;
  bool BaseKept = true;  // false when its cells were too many to keep: the base pass reads them
  std::vector<std::int16_t> BaseCells;
};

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
  // backup is made to the end of the run: every pass and the rewrite read this one file.
  platform::LineReader Backup;
  platform::AtomicWriter Output;  // bound to Name
  std::string Player;         // upper-cased once the player pass has run
  StructureTable Table;
  PlayerPassFindings Gathered;
  HeaderOffsets Headers;
};

}  // namespace scenario

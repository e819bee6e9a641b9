// The temporary files of rewrites: their names, and a list of those not yet renamed into place
// that a signal handler can reach, so that no run leaves one behind however it ends.
#pragma once

#include <string>
#include <string_view>

#include "platform/files/system.h"

namespace platform {

// A hidden name beside `name`, in the same folder so that the final rename stays on one file
// system: "." + the file's own name (cut to fit) + ".fortix-" + six random letters.
std::string TempNameFor(const std::string& name);

// A name beside `name`: its own name, cut where the folder would not take it whole (never inside
// a character of a UTF-8 name), between `prefix` and `suffix`.
std::string NameBeside(const std::string& name, std::string_view prefix, std::string_view suffix);

// 0 when a temporary beside `name` has a name the file system takes; ENAMETOOLONG otherwise.
int CheckTempName(std::string_view name);

// Notes a temporary just created: 0, or ENAMETOOLONG or EMFILE when its name cannot be kept
// (too long; too many). Forgets it once it is in place or gone.
int RegisterTemp(const std::string& path);
void UnregisterTemp(const std::string& path);

// Removes every registered temporary, allocating nothing, so that a handler can call it too.
// Safe to call twice.
void AbandonTemporaries(System& system);

}  // namespace platform

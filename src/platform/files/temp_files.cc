#include "platform/files/temp_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/files/sys.h"
#include "platform/handler_state.h"

namespace platform {
namespace {

// Temporaries not yet renamed into place are kept in handlerState, where a signal handler can
// reach them; a slot's use is atomic, as on Windows a handler reads it from a thread of its own.
auto& tempUsed = handlerState.TempUsed;
auto& tempPaths = handlerState.TempPaths;
constexpr std::size_t TempSlots = HandlerState::TempSlots;

std::size_t LongestPath() { return std::min(sys::PathLimit(), HandlerPathRoom); }

std::uint64_t NextRandom() {
  // Seeded once for the process and never reset, so that no two temporaries of one process,
  // in tests many runs, draw the same name.
  static std::uint64_t state = 0;
  if (state == 0) state = sys::UniqueSeed() ^ reinterpret_cast<std::uintptr_t>(&state);
  // splitmix64
  std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

}  // namespace

std::string NameBeside(const std::string& name, std::string_view prefix,
                       std::string_view suffix) {
  const std::size_t limit = sys::NameLimit();
  const std::size_t maxBase = limit > prefix.size() + suffix.size()
                                  ? limit - prefix.size() - suffix.size()
                                  : 0;
  const std::size_t baseStart = sys::FileNameStart(name);
  std::string beside = name.substr(0, baseStart);
  beside += prefix;
  // Cut to fit, but never inside a character of a UTF-8 name.
  std::size_t cut = std::min(maxBase, name.size() - baseStart);
  while (cut > 0 && baseStart + cut < name.size() &&
         (static_cast<unsigned char>(name[baseStart + cut]) & 0xC0) == 0x80)
    --cut;
  beside.append(name, baseStart, cut);
  beside += suffix;
  return beside;
}

std::string TempNameFor(const std::string& name) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  char suffix[] = ".fortix-XXXXXX";
  std::uint64_t r = NextRandom();
  for (std::size_t i = sizeof suffix - 7; i < sizeof suffix - 1; ++i, r /= 62)
    suffix[i] = kDigits[r % 62];
  return NameBeside(name, ".", suffix);
}

int CheckTempName(std::string_view name) {
  return TempNameFor(std::string(name)).size() >= LongestPath() ? ENAMETOOLONG : 0;
}

int RegisterTemp(const std::string& path) {
  if (path.size() >= LongestPath()) return ENAMETOOLONG;
  for (std::size_t i = 0; i < TempSlots; ++i) {
    if (tempUsed[i]) continue;
    std::memcpy(tempPaths[i], path.c_str(), path.size() + 1);
    tempUsed[i].store(1);  // the name is complete before it counts
    return 0;
  }
  return EMFILE;
}

void UnregisterTemp(const std::string& path) {
  for (std::size_t i = 0; i < TempSlots; ++i) {
    if (tempUsed[i] && path == tempPaths[i]) {
      tempUsed[i] = 0;
      return;
    }
  }
}

void AbandonTemporaries(System& system) {
  for (std::size_t i = 0; i < TempSlots; ++i) {
    if (!tempUsed[i]) continue;
    system.Delete(tempPaths[i]);
    tempUsed[i] = 0;
  }
}

}  // namespace platform

// Where the player pass, which reads every line anyway, saw the section headers, so that the
// later passes go straight to their header instead of reading their way there again. What is
// remembered is only good for the file as it was then: a file changed since is read from its
// first line, as if nothing had been seen.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/file_types.h"
#include "platform/files/text_file.h"

namespace scenario {

class HeaderOffsets {
 public:
  // The player pass: starts over for the file it has just opened, notes every line it reads
  // (the lines its fast path skips hold no header), and ends once the whole file is read.
  void StartNoting(const platform::FileIdentity& file);
  void NoteLine(platform::FileOffset at, std::string_view line);
  void EndNoting();

  // Opens `in` and reads it up to the first line that is the header (the header in `line`), as
  // reading from the first line would; false when there is none.
  bool OpenAtHeader(platform::LineReader& in, std::string& line, std::string_view header) const;

  // With `in` open at the [Structures] header: at most how many lines its section holds, or 0
  // when that is not known.
  std::size_t StructureLinesAtMost(const platform::LineReader& in) const;

 private:
  struct Seen {
    bool Known = false;  // the player pass read the whole file
    platform::FileIdentity File;
    std::optional<platform::FileOffset> Structures;
    std::optional<platform::FileOffset> StructuresEnd;  // the next line beginning with "["
    std::optional<platform::FileOffset> Base;
  };
  const std::optional<platform::FileOffset>& SeenAt(std::string_view header) const;

  Seen seen_;
  Seen noting_;  // what the player pass has seen so far; becomes seen_ once it has read all
};

}  // namespace scenario

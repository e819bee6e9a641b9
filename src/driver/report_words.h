// The words of the reports that end a run: what failed, and where the user's scenario is then.
// The platform builds no text of its own; it is given these at start, and its signal handlers
// write the whereabouts line from them too.
#pragma once

#include "platform/run_end.h"

namespace driver {

// Hands the words to the platform. Before anything that can fail or end the run.
void UseReportWords();

// The report of a run that ran out of memory where not even naming the file had room.
extern const char OutOfMemoryLine[];

}  // namespace driver

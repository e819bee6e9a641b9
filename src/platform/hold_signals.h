// Holding back the requests to stop (signals that end the run, a console that closes) for a
// moment: a file moved and what the report says about it change together, never one without
// the other, whenever the request comes.
#pragma once

#include <cstddef>

namespace platform {

// While one lives, the handlers of those requests wait. Not for crashes, which cannot wait.
class HoldSignals {
 public:
  HoldSignals();
  ~HoldSignals();
  HoldSignals(const HoldSignals&) = delete;
  HoldSignals& operator=(const HoldSignals&) = delete;

 private:
  // What to go back to, as the operating system keeps it.
  alignas(16) unsigned char before_[256];
};

}  // namespace platform

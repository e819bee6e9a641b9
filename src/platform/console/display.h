// What shows the virtual console and gives keys: the terminal back end, or the plain one used
// when standard input or output is not a terminal.
#pragma once

#include <memory>
#include <string>

#include "platform/console/console.h"
#include "platform/files/system.h"

namespace platform {

class Display {
 public:
  virtual ~Display() = default;
  // Brings the real screen up to date with the console; called before every key read and when
  // the run ends.
  virtual void Show(const ConsoleState& console) = 0;
  // One DOS key code, waiting for a key. Extended keys come as 0 and then the scan code.
  virtual int ReadKey() = 0;
  // Puts the terminal back as it was; idempotent. `finalText` is what the screen shows since it
  // was last cleared, for a terminal that loses the screen on restore.
  virtual void Stop(const std::string& finalText) = 0;
  // True when console text is also streamed to standard output as a log (plain mode).
  virtual bool StreamsTranscript() const = 0;
  // Waits while the screen is too small to show the console, saying so and ignoring keys but
  // Esc and Ctrl-C. False when the user left with Esc; a Ctrl-C is left as a break request.
  // A display that always fits returns true at once.
  virtual bool WaitForUsableScreen() { return true; }
};

// The terminal back end, when both standard input and standard output are terminals and the
// terminal can be set up; nullptr otherwise (the caller then runs in plain mode).
std::unique_ptr<Display> StartTerminalDisplay();

// NO_COLOR set and not empty: the terminal back ends then draw without colour.
bool NoColorRequested();

// For a run that ends through exit() rather than through StopPlatform: `stop` is called then,
// to leave the terminal usable. A back end registers its own; the first registration holds.
void StopAtExit(void (*stop)());

// False in a build without the terminal back end, which then always runs in plain mode.
bool HaveTerminalBackEnd();
// Its name, for --version: "ncursesw", "Win32 console", or "none (plain mode only)".
const char* TerminalBackEndName();

// Keys from standard input, one byte per key code; end of input is Esc.
std::unique_ptr<Display> MakePlainDisplay();

// The standard streams as the run needs them, before anything else: open (a closed one would
// hand its number to the scenario), in binary, and a closed pipe a failed write, not an end.
void PrepareStandardStreams();

// Keys from a string, nothing shown or streamed; past the end every read gives Esc. The display
// in use before StartPlatform, and the one tests drive the key loop with.
std::unique_ptr<Display> MakeScriptedDisplay(std::string keys);

}  // namespace platform

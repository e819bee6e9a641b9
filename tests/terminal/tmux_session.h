// A real terminal for end-to-end tests: a tmux server of its own (socket in the test's temporary
// folder, no user configuration, no status line) running one command in one pane, with keys
// sent to it and its screen read back, text and attributes.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// One cell of the pane as tmux shows it.
struct PaneCell {
  std::string Text = " ";  // the character, UTF-8
  int Fg = -1, Bg = -1;    // -1: the terminal's default colour; otherwise 0-255
  bool Bold = false;
  bool Reverse = false;
  bool LineDrawing = false;  // shown from the alternate (line-drawing) character set
};
using PaneCells = std::vector<std::vector<PaneCell>>;

// Parses what `capture-pane -p -e -N` prints: rows of characters between SGR sequences and the
// shifts to and from the line-drawing set. Each row is padded with default blanks to `columns`.
PaneCells ParsePane(const std::string& captured, std::size_t columns);

bool TmuxAvailable();

class TmuxSession {
 public:
  // Starts `command` (run by /bin/sh) in a `columns` x `lines` pane, which stays open with the
  // command's last screen after it ends. The server, and whatever still runs in the pane, end
  // with the session, or with this process when it dies without destroying the session.
  TmuxSession(const std::string& folder, int columns, int lines, const std::string& command);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // The pane's rows as text, trailing blanks removed.
  std::vector<std::string> Rows();
  PaneCells Cells();
  // tmux key names ("Down", "Space", "C-c", "PageDown") or, with Literal, bytes as they are.
  void Keys(const std::vector<std::string>& names);
  void Literal(const std::string& bytes);
  void Resize(int columns, int lines);
  // A tmux format about the pane, e.g. "#{cursor_flag}".
  std::string Format(const std::string& format);

 private:
  std::string Tmux(std::vector<std::string> arguments);
  std::string socket_;
  int tether_ = -1;
};

// Checks `done` until it holds or `limit` has passed; true when it held.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace testing_support

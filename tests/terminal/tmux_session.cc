#include "terminal/tmux_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

namespace testing_support {
namespace {

// Runs a program found on PATH and returns its standard output; `ok` tells whether it exited 0.
std::string RunProgram(const std::vector<std::string>& argv, bool& ok) {
  int out[2];
  ok = false;
  if (::pipe(out) != 0) return {};
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buffer[8192];
  ssize_t n;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

void ApplySgr(const std::string& parameters, PaneCell& style) {
  std::vector<int> codes;
  std::size_t start = 0;
  do {
    std::size_t end = parameters.find(';', start);
    if (end == std::string::npos) end = parameters.size();
    std::string part = parameters.substr(start, end - start);
    codes.push_back(part.empty() ? 0 : std::stoi(part));
    start = end + 1;
  } while (start <= parameters.size());
  for (std::size_t i = 0; i < codes.size(); ++i) {
    int code = codes[i];
    if (code == 0) {
      bool lineDrawing = style.LineDrawing;  // not an attribute: it belongs to the character set
      style = PaneCell{};
      style.LineDrawing = lineDrawing;
    } else if (code == 1) {
      style.Bold = true;
    } else if (code == 22) {
      style.Bold = false;
    } else if (code == 7) {
      style.Reverse = true;
    } else if (code == 27) {
      style.Reverse = false;
    } else if (code >= 30 && code <= 37) {
      style.Fg = code - 30;
    } else if (code >= 90 && code <= 97) {
      style.Fg = code - 90 + 8;
    } else if (code == 39) {
      style.Fg = -1;
    } else if (code >= 40 && code <= 47) {
      style.Bg = code - 40;
    } else if (code >= 100 && code <= 107) {
      style.Bg = code - 100 + 8;
    } else if (code == 49) {
      style.Bg = -1;
    } else if ((code == 38 || code == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
      (code == 38 ? style.Fg : style.Bg) = codes[i + 2];
      i += 2;
    }
  }
}

}  // namespace

PaneCells ParsePane(const std::string& captured, std::size_t columns) {
  PaneCells rows;
  PaneCell style;  // tmux writes only what changes from the cell before, across line ends too
  for (const std::string& line : Lines(captured)) {
    std::vector<PaneCell> cells;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == '\x0E' || line[i] == '\x0F') {  // shift out, shift in
        style.LineDrawing = line[i++] == '\x0E';
        continue;
      }
      if (line[i] == '\033' && i + 1 < line.size() && line[i + 1] == '[') {
        std::size_t end = line.find_first_not_of("0123456789;:", i + 2);
        if (end == std::string::npos) break;
        if (line[end] == 'm') ApplySgr(line.substr(i + 2, end - i - 2), style);
        i = end + 1;
        continue;
      }
      std::size_t length = 1;
      unsigned char lead = static_cast<unsigned char>(line[i]);
      if (lead >= 0xF0)
        length = 4;
      else if (lead >= 0xE0)
        length = 3;
      else if (lead >= 0xC0)
        length = 2;
      PaneCell cell = style;
      cell.Text = line.substr(i, length);
      cells.push_back(cell);
      i += length;
    }
    if (cells.size() < columns) cells.resize(columns);
    rows.push_back(std::move(cells));
  }
  return rows;
}

bool TmuxAvailable() {
  bool ok = false;
  RunProgram({"tmux", "-V"}, ok);
  return ok;
}

TmuxSession::TmuxSession(const std::string& folder, int columns, int lines,
                         const std::string& command)
    : socket_(folder + "/tmux.socket") {
  // The tether: a FIFO that only this process holds open for writing (for reading too, so that
  // the open does not wait; closed on exec, so no tmux client or server inherits it). The pane's
  // watcher reads it and meets its end once this process lets go, whether the session is
  // destroyed or the process killed with no destructor run; it then kills the server, and with
  // it the pane's program.
  const std::string tether = folder + "/tmux.tether";
  ::unlink(tether.c_str());
  EXPECT_EQ(::mkfifo(tether.c_str(), 0600), 0) << tether;
  tether_ = ::open(tether.c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_GE(tether_, 0) << tether;
  // A configuration of our own, none of the user's: the pane is the whole window from the start.
  const std::string config = folder + "/tmux.conf";
  std::FILE* file = std::fopen(config.c_str(), "w");
  EXPECT_NE(file, nullptr) << config;
  if (file != nullptr) {
    std::fputs("set-option -g status off\nset-option -g default-terminal tmux-256color\n", file);
    std::fclose(file);
  }
  // The watcher opens the tether for reading and writing first, so that its open for reading
  // never waits for a writer that has already died; then only this process's end keeps it
  // open. The pane's shell waits for the watcher, so the pane stays open with the command's last
  // screen until the session ends.
  const std::string pane = "{ exec 3<> '" + tether + "' 4< '" + tether +
                           "' 3>&-; cat <&4; tmux -S '" + socket_ +
                           "' kill-server; } > /dev/null 2>&1 &\n" + command + "\nwait\n";
  bool ok = false;
  RunProgram(
      {"tmux", "-S", socket_, "-f", config, "new-session", "-d", "-x", std::to_string(columns),
       "-y", std::to_string(lines), "-s", "fortix", "/bin/sh", "-c", pane},
      ok);
  EXPECT_TRUE(ok) << "tmux could not start a session";
}

TmuxSession::~TmuxSession() {
  Tmux({"kill-server"});
  if (tether_ >= 0) ::close(tether_);
}

std::string TmuxSession::Tmux(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"tmux", "-S", socket_});
  bool ok = false;
  return RunProgram(arguments, ok);
}

std::vector<std::string> TmuxSession::Rows() {
  std::vector<std::string> rows = Lines(Tmux({"capture-pane", "-p", "-t", "fortix"}));
  for (auto& row : rows)
    while (!row.empty() && row.back() == ' ') row.pop_back();
  return rows;
}

PaneCells TmuxSession::Cells() {
  std::string width = Format("#{pane_width}");
  return ParsePane(Tmux({"capture-pane", "-p", "-e", "-N", "-t", "fortix"}),
                   static_cast<std::size_t>(std::stoi("0" + width)));
}

void TmuxSession::Keys(const std::vector<std::string>& names) {
  std::vector<std::string> arguments = {"send-keys", "-t", "fortix"};
  arguments.insert(arguments.end(), names.begin(), names.end());
  Tmux(arguments);
}

void TmuxSession::Literal(const std::string& bytes) {
  Tmux({"send-keys", "-t", "fortix", "-l", bytes});
}

void TmuxSession::Resize(int columns, int lines) {
  Tmux({"resize-window", "-t", "fortix", "-x", std::to_string(columns), "-y",
        std::to_string(lines)});
}

std::string TmuxSession::Format(const std::string& format) {
  std::string value = Tmux({"display-message", "-p", "-t", "fortix", format});
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Polling the condition, not waiting a fixed time: tmux has no way to announce a change.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace testing_support

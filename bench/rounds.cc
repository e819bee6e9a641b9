// Paired rounds: how much one build's whole run costs against another's, with the noise of a
// shared machine mostly cancelled out.
//
//   rounds [--older] [--pin CPU] N SOURCE KEYS PROGRAM...
//
// Each of N rounds runs every PROGRAM once as `PROGRAM big.ini <KEYS >/dev/null` in the current
// folder (a PROGRAM with blanks is a program and its first arguments: "job_floor --older"),
// on a fresh copy of SOURCE whose pages are already on disk (with --older, beside a
// backup big.bak from an earlier run, so that the run moves an older backup aside). The order of
// the programs turns from round to round, so that none always goes first. Prints, per program,
// the median wall time and processor time (user and system, from wait4) and, against the first
// program, the median of the differences within the rounds: a change is measured against the
// runs it shared the machine with, not against a median taken at another moment.
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

void Copy(const char* from, const char* to) {
  const int in = ::open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) Fail(from);
  ::unlink(to);
  const int out = ::open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) Fail(to);
  static char buffer[1 << 20];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0) Fail(from);
    if (n == 0) break;
    if (::write(out, buffer, static_cast<std::size_t>(n)) != n) Fail(to);
  }
  ::close(in);
  ::close(out);
}

struct Times {
  double Wall = 0, Processor = 0;  // microseconds
};

Times RunOnce(const char* program, const char* keys, int pin) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) Fail("fork");
  if (child == 0) {
    if (pin >= 0) {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(pin, &set);
      ::sched_setaffinity(0, sizeof set, &set);
    }
    const int in = ::open(keys, O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    std::vector<std::string> words;
    for (std::string rest = program; !rest.empty();) {
      const std::size_t blank = rest.find(' ');
      words.push_back(rest.substr(0, blank));
      rest = blank == std::string::npos ? "" : rest.substr(blank + 1);
    }
    words.push_back("big.ini");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) < 0) Fail("wait4");
  const auto end = std::chrono::steady_clock::now();
  // Esc ends a run with 1; anything else is a run that did not do its work.
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
    std::fprintf(stderr, "rounds: %s failed (status %d)\n", program, status);
    std::exit(1);
  }
  auto us = [](const timeval& t) { return t.tv_sec * 1e6 + t.tv_usec; };
  return {std::chrono::duration<double, std::micro>(end - start).count(),
          us(usage.ru_utime) + us(usage.ru_stime)};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool older = false;
  int pin = -1;
  int a = 1;
  for (; a < argc && argv[a][0] == '-'; ++a) {
    if (std::strcmp(argv[a], "--older") == 0)
      older = true;
    else if (std::strcmp(argv[a], "--pin") == 0 && a + 1 < argc)
      pin = std::atoi(argv[++a]);
    else
      break;
  }
  if (argc - a < 4) {
    std::fprintf(stderr, "usage: rounds [--older] [--pin CPU] N SOURCE KEYS PROGRAM...\n");
    return 2;
  }
  const int rounds = std::atoi(argv[a]);
  const char* source = argv[a + 1];
  const char* keys = argv[a + 2];
  const std::vector<const char*> programs(argv + a + 3, argv + argc);
  const std::size_t n = programs.size();
  std::vector<std::vector<Times>> times(n);
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t turn = 0; turn < n; ++turn) {
      const std::size_t p = (turn + static_cast<std::size_t>(round)) % n;
      Copy(source, "big.ini");
      if (older)
        Copy(source, "big.bak");
      else
        ::unlink("big.bak");
      ::unlink("big.bak.fortix-older");
      ::sync();
      times[p].push_back(RunOnce(programs[p], keys, pin));
    }
  }
  ::unlink("big.ini");
  ::unlink("big.bak");
  std::printf("%-40s %12s %12s %14s %14s\n", "program", "wall µs", "cpu µs", "wall change",
              "cpu change");
  for (std::size_t p = 0; p < n; ++p) {
    std::vector<double> wall, cpu, dWall, dCpu;
    for (int r = 0; r < rounds; ++r) {
      wall.push_back(times[p][r].Wall);
      cpu.push_back(times[p][r].Processor);
      dWall.push_back(times[p][r].Wall - times[0][r].Wall);
      dCpu.push_back(times[p][r].Processor - times[0][r].Processor);
    }
    std::printf("%-40s %12.0f %12.0f %+14.0f %+14.0f\n", programs[p], Median(wall), Median(cpu),
                Median(dWall), Median(dCpu));
  }
  return 0;
}

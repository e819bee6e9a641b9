// Shared test fixtures: a temporary folder, whole-file helpers, console rows as text, and a way to
// run the built binary with keys on standard input.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace testing_support {

// A fresh folder per test, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Names in the folder, sorted.
  std::vector<std::string> List() const;

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);

// Row `row` (1-25) of the virtual console as UTF-8, trailing blanks removed.
std::string RowText(int row);

struct RunResult {
  int ExitCode = -1;  // 128 + signal number when killed by a signal
  std::string Out;
  std::string Err;
};

// Runs the fortix binary in `folder` with `arguments`, feeding `keys` on standard input (a pipe,
// so plain mode), with extra environment entries "NAME=value".
RunResult RunFortix(const std::string& folder, const std::vector<std::string>& arguments,
                    const std::string& keys, const std::vector<std::string>& environment = {});

// Every in-process test of a stage starts from the program's start-up state.
class ProgramStateTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  TempDir dir_;
};

}  // namespace testing_support

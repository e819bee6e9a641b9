// In-process tests end runs as the program does, and the program hands the platform its report
// words first: so do the tests, before any of them runs.
#include <gtest/gtest.h>

#include "driver/report_words.h"

namespace {

class ReportWordsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { driver::UseReportWords(); }
};

[[maybe_unused]] ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new ReportWordsEnvironment);

}  // namespace

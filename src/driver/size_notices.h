// What the run says about the game's size limit, before the list and after Enter, and the one
// thing it decides by it: a rewrite goes without its banner where the banner would cost the game
// structures, so that a scenario it reads whole never comes back read partly for the banner.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/size_rule.h"
#include "scenario/scenario.h"
#include "writer/scenario_writer.h"

namespace driver {

// The rewrite with the marks as they stand, measured before it is written.
struct RewritePlan {
  writer::RewriteMeasure Measure;
  check::SizeReading WithBanner, WithoutBanner;
  bool Banner = true;
  const check::SizeReading& Reading() const { return Banner ? WithBanner : WithoutBanner; }
};
RewritePlan PlanRewrite(scenario::Scenario& scenario, std::string_view homePage);
// The plan again only when the marks or the order changed since.
void RenewPlan(RewritePlan& plan, scenario::Scenario& scenario, std::string_view homePage);

// Before the list: the scenario as read, then its rewrite as planned, where either leaves the
// game short of structures.
std::vector<std::string> LinesBeforeList(scenario::Scenario& scenario, const RewritePlan& plan);

// After Enter, for the `written` bytes of the rewrite made by `plan`.
std::vector<std::string> LinesAfterEnter(const RewritePlan& plan, std::int64_t written);

}  // namespace driver

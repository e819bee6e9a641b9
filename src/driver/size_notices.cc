#include "driver/size_notices.h"

#include "scenario/game_rules.h"

namespace driver {
namespace {

// The rewrite's text without its banner: the same bytes after it.
std::string_view WithoutBanner(const writer::RewriteMeasure& measure) {
  return std::string_view(measure.Head).substr(static_cast<std::size_t>(measure.BannerBytes));
}

// How much of a scenario the game gets by its size: a text it cannot hold whole, or no room for
// the structures, is worse than any count of structures read.
std::int64_t Score(const check::SizeReading& r) { return r.TextCut || r.Overrun ? -1 : r.KeysRead; }

bool SameShortfall(const check::SizeReading& a, const check::SizeReading& b) {
  return a.TextCut == b.TextCut && a.Overrun == b.Overrun && a.Keys == b.Keys &&
         a.KeysRead == b.KeysRead;
}

}  // namespace

RewritePlan PlanRewrite(scenario::Scenario& scenario, std::string_view homePage) {
  RewritePlan plan;
  plan.Measure = writer::MeasureScenario(scenario, homePage, scenario::GameBufferSize);
  const writer::RewriteMeasure& m = plan.Measure;
  plan.WithBanner = check::ReadingOfText(m.Head, m.Bytes, m.Complete);
  // Read whole with the banner, it is read whole without.
  if (plan.WithBanner.Whole()) return plan;
  plan.WithoutBanner = check::ReadingOfText(WithoutBanner(m), m.Bytes - m.BannerBytes, m.Complete);
  plan.Banner = Score(plan.WithBanner) >= Score(plan.WithoutBanner);
  return plan;
}

void RenewPlan(RewritePlan& plan, scenario::Scenario& scenario, std::string_view homePage) {
  if (scenario.Order.Revision() != plan.Measure.OrderRevision)
    plan = PlanRewrite(scenario, homePage);
}

std::vector<std::string> LinesBeforeList(scenario::Scenario& scenario, const RewritePlan& plan) {
  platform::LineReader& in = scenario.Backup;
  in.Open();
  const std::int64_t size = in.Identity().Size;
  std::string spill;
  const std::string_view start =
      in.Start(static_cast<std::size_t>(std::min(size, scenario::GameTextLimit)), spill);
  const check::SizeReading asRead = check::ReadingOfText(start, size);
  in.Close();
  std::vector<std::string> lines;
  const std::string rewrite = check::ShortfallIfWritten(plan.Reading());
  if (!asRead.Whole() && (rewrite.empty() || !SameShortfall(asRead, plan.Reading())))
    lines.push_back(check::ShortfallAsItIs(asRead));
  if (!rewrite.empty()) lines.push_back(rewrite);
  return lines;
}

std::vector<std::string> LinesAfterEnter(const RewritePlan& plan, std::int64_t written) {
  std::vector<std::string> lines;
  if (!plan.Banner) lines.push_back(check::BannerLeftOut(plan.WithBanner));
  const writer::RewriteMeasure& m = plan.Measure;
  const std::int64_t measured = m.Bytes - (plan.Banner ? 0 : m.BannerBytes);
  // What the plan found holds for the file as written, unless it was larger than measured.
  const check::SizeReading reading =
      m.Complete && written == measured
          ? plan.Reading()
          : check::ReadingOfText(plan.Banner ? std::string_view(m.Head) : WithoutBanner(m),
                                 written);
  for (std::string& line : check::ShortfallAfterEnter(reading)) lines.push_back(std::move(line));
  return lines;
}

}  // namespace driver

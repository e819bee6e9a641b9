#include "driver/exits.h"

#include <string>

#include "driver/run.h"
#include "platform/console/colors.h"
#include "platform/console/console.h"
#include "scenario/file_roles.h"
#include "screen/glyphs.h"

namespace driver {
namespace {

using platform::WriteLine;

// Ends in the two logo cells.
constexpr char CreditsLine[] = "Made for Ironvale map makers \xD9\xDA";
constexpr char ContactLine[] = "Questions and ideas are welcome at the home page";

}  // namespace

const char HomePage[] = FORTIX_HOMEPAGE;

void ShowBanner() {
  WriteLine("Fortix v" FORTIX_VERSION);
  WriteLine("Official Ironvale add [Base] section tool.");
  WriteLine(CreditsLine);
  WriteLine(ContactLine);
  WriteLine();
}

void ShowUsage() {
  WriteLine("Fortix is a program used in combination with TERRAPLOT v2.01");
  WriteLine("Where as TERRAPLOT v2.01 does not update the [Base] section");
  WriteLine("of your ini-file, Fortix comes to the rescue.");
  WriteLine();
  WriteLine("To make it all clear:");
  WriteLine("   You need this tool to enable the rebuild option of");
  WriteLine("   the enemy structures.");
  WriteLine();
  WriteLine("Note:");
  WriteLine("Make sure you have a \"Production\" line as one of your triggers");
  WriteLine();
  WriteLine("Usage:");
  WriteLine("   Fortix <ini-file>");
  WriteLine("   Fortix --help        the keys and what happens to the files");
}

void ShowFarewell() {
  WriteLine("Thank you for using Fortix v" FORTIX_VERSION);
  WriteLine("Official Ironvale add [Base] section tool.");
  WriteLine(CreditsLine);
  WriteLine(ContactLine);
  WriteLine();
  WriteLine("If you want an update of Fortix or new Ironvale tools");
  WriteLine("visit my homepage at:");
  WriteLine(HomePage);
  WriteLine();
  WriteLine("If you want the source of this program, e-mail me");
  WriteLine("and I will gladly disappoint you.");
  WriteLine();
}

void RestoreScreen() {
  platform::SetTextWindow(1, 1, platform::ScreenColumns, platform::ScreenRows);
  platform::SetTextColor(platform::role::PlainText);
  platform::SetBackground(platform::role::PlainBackground);
  platform::SetStartMode();
  screen::LoadLogoGlyphs();
}

int LeaveUnchanged(Run& run) {
  scenario::MoveBackupBack(run.Scenario, "while the list was shown");
  RestoreScreen();
  return LeaveUntouched();
}

int LeaveUntouched() {
  WriteLine("Changes have not been written to the ini-file.");
  WriteLine();
  ShowFarewell();
  return 1;
}

}  // namespace driver

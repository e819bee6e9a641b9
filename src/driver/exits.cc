/*
 * Prints the fixed texts that surround a run and closes the selection screen when nothing is to be
 * written. The banner and the farewell share one block of credits, which the farewell follows with
 * the home page and the licence. LeaveUnchanged moves the scenario back, resets the screen and
 * then hands over to LeaveUntouched, which prints the notice and the farewell and supplies the
 * exit code for both. The functions keep no state of their own and write through the console they
 * are given.
 */
#include "driver/exits.h"

#include <string>

#include "driver/run.h"
#include "platform/console/colors.h"
#include "platform/console/console.h"
#include "scenario/file_roles.h"
#include "screen/glyphs.h"

namespace driver {
namespace {

// Ends in the two logo cells.
constexpr char CreditsLine[] = "Made for Ironvale map makers \xD9\xDA";
constexpr char ContactLine[] = "Questions and ideas are welcome at the home page";

// What follows the program's name at the start and at the end of a run.
void ShowCredits(platform::Console& console) {
  console.WriteLine("Official Ironvale add [Base] section tool.");
  console.WriteLine(CreditsLine);
  console.WriteLine(ContactLine);
  console.WriteLine();
}

}  // namespace

// The extern declaration in exits.h has to be seen first: a const at namespace scope is otherwise
// local to its file, and other files could not link to it.
const char HomePage[] = FORTIX_HOMEPAGE;

void ShowBanner(platform::Console& console) {
  console.WriteLine("Fortix v" FORTIX_VERSION);
  ShowCredits(console);
}

void ShowUsage(platform::Console& console) {
  console.WriteLine("Fortix is a program used in combination with TERRAPLOT v2.01");
  console.WriteLine("Where as TERRAPLOT v2.01 does not update the [Base] section");
  console.WriteLine("of your ini-file, Fortix comes to the rescue.");
  console.WriteLine();
  console.WriteLine("To make it all clear:");
  console.WriteLine("   You need this tool to enable the rebuild option of");
  console.WriteLine("   the enemy structures.");
  console.WriteLine();
  console.WriteLine("Note:");
  console.WriteLine("Make sure you have a \"Production\" line as one of your triggers");
  console.WriteLine();
  console.WriteLine("Usage:");
  console.WriteLine("   Fortix <ini-file>");
  console.WriteLine("   Fortix --help        the keys and what happens to the files");
}

void ShowFarewell(platform::Console& console) {
  console.WriteLine("Thank you for using Fortix v" FORTIX_VERSION);
  ShowCredits(console);
  console.WriteLine("If you want an update of Fortix or new Ironvale tools");
  console.WriteLine("visit my homepage at:");
  console.WriteLine(HomePage);
  console.WriteLine();
  console.WriteLine("Fortix is free software under the MIT licence,");
  console.WriteLine("and its source is on that home page too.");
  console.WriteLine();
}

void RestoreScreen(platform::Console& console) {
  console.SetTextWindow(1, 1, platform::ScreenColumns, platform::ScreenRows);
  console.SetTextColor(platform::role::PlainText);
  console.SetBackground(platform::role::PlainBackground);
  console.SetStartMode();
  // Has to follow SetStartMode, which brings back the standard font: the credits end in the codes
  // D9 and DA, which look like the logo only while its glyphs are loaded.
  screen::LoadLogoGlyphs(console);
}

int LeaveUnchanged(Run& run) {
  scenario::MoveBackupBack(run.Scenario, "while the list was shown");
  RestoreScreen(run.Console);
  return LeaveUntouched(run.Console);
}

int LeaveUntouched(platform::Console& console) {
  console.WriteLine("Changes have not been written to the ini-file.");
  console.WriteLine();
  ShowFarewell(console);
  return 1;
}

}  // namespace driver

// The program entry on Windows: the command line in UTF-16, so that any file name reaches the
// program whole, whatever the code page.
#include <string>
#include <vector>

#include "driver/run.h"
#include "platform/utf16.h"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(platform::Utf8FromWide(argv[i]));
  return driver::RunProgram(arguments);
}

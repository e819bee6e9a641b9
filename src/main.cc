/*
 * Lends RunProgram a RealSystem that outlives the run and returns its exit code.
 */
#include "driver/run.h"
#include "platform/files/sys.h"

int main(int argc, char** argv) {
  platform::sys::RealSystem system;
  return driver::RunProgram(argc, argv, system);
}

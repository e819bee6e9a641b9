#include "driver/run.h"

int main(int argc, char** argv) { return driver::RunProgram(argc, argv); }

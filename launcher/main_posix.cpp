/*
 * Runs the launcher with the arguments after the program's name.
 */
#include "flow.h"
#include "native_platform.h"

int main(int argc, char** argv) {
  launcher::native_platform os;
  launcher::launcher run(os, launcher::this_variant);
  return run.main(std::vector<std::string>(argv + 1, argv + argc));
}

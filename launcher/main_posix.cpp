#include "flow.h"
#include "platform_posix.h"

int main(int argc, char** argv) {
  launcher::posix_platform os;
  launcher::launcher run(os, launcher::this_variant);
  return run.main(std::vector<std::string>(argv + 1, argv + argc));
}

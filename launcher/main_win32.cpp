#include "flow.h"
#include "native_platform.h"

// Wide arguments, so that any character of the user's arguments reaches the child.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(launcher::to_utf8(argv[i]));
  launcher::native_platform os;
  launcher::launcher run(os, launcher::this_variant);
  return run.main(args);
}

// Stands in for the runtime's programs in the launcher's tests. It follows the commands after
// "-extra" (the launcher's run), in STAND_IN_BUILD when started with "make_vesk" (the
// rebuild), or in its arguments when started directly:
//   out:TEXT  err:TEXT  a line on standard output / standard error
//   raw:TEXT          TEXT on standard output without a line end
//   args              each argument as arg[i]=<argument>
//   env:NAME          NAME=<value>, or NAME unset
//   cwd               cwd=<current directory>
//   echo              each input line up to the end of input as in:<line with its end>,
//   read1             the same for one line only
//   closein           closes its standard input
//   touch:PATH        creates an empty file
//   sleep:MS          waits
//   exit:N            ends with exit code N
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Line ends shown, so that a test sees exactly what arrived.
std::string visible(const std::string& line) {
  std::string shown;
  for (char c : line) {
    if (c == '\r')
      shown += "\\r";
    else if (c == '\n')
      shown += "\\n";
    else
      shown += c;
  }
  return shown;
}

bool echo_line() {
  std::string line;
  int c;
  while ((c = std::fgetc(stdin)) != EOF) {
    line += static_cast<char>(c);
    if (c == '\n') break;
  }
  if (line.empty()) return false;
  std::printf("in:%s\n", visible(line).c_str());
  return true;
}

std::vector<std::string> commands(int argc, char** argv) {
  std::vector<std::string> all(argv + 1, argv + argc);
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] == "-extra") return {all.begin() + static_cast<long>(i) + 1, all.end()};
  if (!all.empty() && all[0] == "make_vesk") {
    std::vector<std::string> script;
    const char* text = std::getenv("STAND_IN_BUILD");
    std::string word;
    for (const char* p = text ? text : ""; ; ++p) {
      if (*p == ' ' || *p == '\0') {
        if (!word.empty()) script.push_back(word);
        word.clear();
        if (*p == '\0') break;
      } else {
        word += *p;
      }
    }
    return script;
  }
  return all;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  for (const std::string& command : commands(argc, argv)) {
    std::size_t colon = command.find(':');
    std::string name = command.substr(0, colon);
    std::string value = colon == std::string::npos ? "" : command.substr(colon + 1);
    if (name == "out") {
      std::printf("%s\n", value.c_str());
    } else if (name == "err") {
      std::fprintf(stderr, "%s\n", value.c_str());
    } else if (name == "raw") {
      std::fputs(value.c_str(), stdout);
    } else if (name == "args") {
      for (int i = 1; i < argc; ++i) std::printf("arg[%d]=<%s>\n", i, argv[i]);
    } else if (name == "env") {
      const char* set = std::getenv(value.c_str());
      if (set)
        std::printf("%s=%s\n", value.c_str(), set);
      else
        std::printf("%s unset\n", value.c_str());
    } else if (name == "cwd") {
      std::printf("cwd=%s\n", std::filesystem::current_path().string().c_str());
    } else if (name == "echo") {
      while (echo_line()) {
      }
    } else if (name == "read1") {
      echo_line();
    } else if (name == "closein") {
      std::fclose(stdin);
    } else if (name == "touch") {
      if (std::FILE* file = std::fopen(value.c_str(), "w")) std::fclose(file);
    } else if (name == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(value.c_str())));
    } else if (name == "exit") {
      return static_cast<int>(std::strtoll(value.c_str(), nullptr, 0));
    }
  }
  return 0;
}

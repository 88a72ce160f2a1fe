// The launcher's start-up flow and child runner, the same for vesk, veskh and veskv; the
// variant says where they differ.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"
#include "text.h"

namespace launcher {

struct variant {
  bool reads_plenn_dir;  // package home from PLENN_DIR when it is set
  bool runtime_first;    // the runtime's two programs tested before vesk's files
  bool shell;            // the runtime started with its interactive shell
  bool windowed;         // no input relay; both child streams on standard output, each ending
                         // with an empty line
  int missing_code;      // exit code when a required path is absent
};

extern const variant this_variant;  // the program's own, from its configuration header

// "-noshell" (unless with the shell), "-pa", the ebin directory, "-run", "vesk", "do",
// "-extra" and the user's arguments, joined with single blanks and quoted nowhere.
std::string run_arguments(bool shell, std::string_view ebin, const std::vector<std::string>& argv);

class launcher {
public:
  launcher(platform& os, const variant& kind);

  // Returns the run's exit code; every other way out ends the process from inside.
  int main(const std::vector<std::string>& argv);
  [[noreturn]] void missing(const std::string& path);
  // Runs the program with the argument string, relays its console, returns its exit code.
  int execute_process(const std::string& program, const std::string& arguments);

private:
  struct runtime {
    std::string erl, escript;
  };
  runtime find_runtime(const std::string& local_data);
  std::string package_home(const std::string& local_data);
  void say(std::string_view text);
  [[noreturn]] void give_up(std::string_view what, const std::string& path);
  void print(stream to, std::string_view line);
  void relay_input(child_process& child);
  void pump(child_process& child, stream from);

  platform& os_;
  const variant& kind_;
  path_style paths_;
  line_reader input_;  // kept across both children: lines read ahead belong to the next one
  std::mutex out_lock_, err_lock_;
};

}  // namespace launcher

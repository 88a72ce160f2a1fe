/*
 * Runs the launcher's start-up: it finds the package home, reads the version from its first line,
 * checks the install's ebin directory, exports three variables, rebuilds vesk with escript when
 * vesk.beam is absent, then runs erl and returns that run's exit code. Each child is started
 * through the platform and handled by execute_process. There, two threads pump the child's error
 * and output streams line by line through print, whose per-stream locks keep lines whole, while
 * the calling thread relays standard input unless the variant is windowed. A missing path or a
 * failed start goes through give_up, which prints one error line and ends the process.
 */
#include "flow.h"

#include <optional>
#include <thread>

namespace launcher {

// Example: shell false, ebin "C:\e" and argv {"a", "b"} give "-noshell -pa C:\e -run vesk do
// -extra a b".
std::string run_arguments(bool shell, std::string_view ebin, const std::vector<std::string>& argv) {
  std::string arguments = shell ? "" : "-noshell ";
  arguments += "-pa ";
  arguments += ebin;
  arguments += " -run vesk do -extra";
  for (const std::string& arg : argv) {
    arguments += ' ';
    arguments += arg;
  }
  return arguments;
}

// input_'s reader calls through os_, which is declared before it and so is already bound when
// input_ is built.
launcher::launcher(platform& os, const variant& kind)
    : os_(os),
      kind_(kind),
      paths_(os.paths()),
      input_([this](char* buffer, std::size_t size) { return os_.read_input(buffer, size); }) {}

int launcher::main(const std::vector<std::string>& argv) {
  const std::string local_data = os_.expand("%LOCALAPPDATA%");
  runtime rt;
  // runtime_first only changes when erl and escript are checked, before or after the version file
  // and ebin, and so which missing path is reported first; rt is filled before any use either way.
  if (kind_.runtime_first) rt = find_runtime(local_data);

  const std::string home = package_home(local_data);
  const std::string version_file = join(paths_, home, {"etc", "version.txt"});
  if (!os_.file_exists(version_file)) missing(version_file);
  const std::optional<std::string> bytes = os_.read_file(version_file);
  // An unreadable file and a first_line that yields nothing both reach give_up below.
  const std::optional<std::string> version = bytes ? first_line(*bytes) : std::nullopt;
  if (!version) give_up("No version in", version_file);

  // Example with Windows paths: home C:\p and version 1.2 give C:\p\lib\morv\vesk\1.2.
  const std::string install = join(paths_, home, {"lib", "morv", "vesk", *version});
  const std::string ebin = join(paths_, install, "ebin");
  if (!os_.dir_exists(ebin)) missing(ebin);

  // Set before either child starts, so the build and the run both inherit them.
  os_.set_env("PLENN_DIR", home);
  os_.set_env("VESK_VERSION", *version);
  os_.set_env("VESK_DIR", install);

  if (!kind_.runtime_first) rt = find_runtime(local_data);

  if (!os_.file_exists(join(paths_, ebin, "vesk.beam"))) {
    say("Rebuilding VESK. Just a moment...");
    // The build runs inside install; the old directory is restored only on success, since a failed
    // build exits here.
    const std::string back = os_.current_dir();
    os_.set_current_dir(install);
    const int built = execute_process(rt.escript, "make_vesk");
    if (built != 0) {
      say("ERROR: vesk could not be built. Terminating.");
      // The build's own exit code becomes the launcher's, not missing_code.
      os_.exit(built);
    }
    say("vesk build complete.");
    os_.set_current_dir(back);
  }
  return execute_process(rt.erl, run_arguments(kind_.shell, ebin, argv));
}

launcher::runtime launcher::find_runtime(const std::string& local_data) {
  const std::string bin = join(paths_, local_data, {"erts", "27.3.4", "bin"});
  runtime rt{join(paths_, bin, "erl.exe"), join(paths_, bin, "escript.exe")};
  if (!os_.file_exists(rt.erl)) missing(rt.erl);
  if (!os_.file_exists(rt.escript)) missing(rt.escript);
  return rt;
}

std::string launcher::package_home(const std::string& local_data) {
  if (kind_.reads_plenn_dir) {
    // An unset variable leaves its reference as it is.
    std::string home = os_.expand("%PLENN_DIR%");
    // Any expansion that differs from the literal reference is taken as the home.
    if (home != "%PLENN_DIR%") return home;
  }
  return join(paths_, local_data, "plenn");
}

void launcher::missing(const std::string& path) { give_up("Missing", path); }

void launcher::give_up(std::string_view what, const std::string& path) {
  // Example: give_up("Missing", "C:\x") prints ERROR: Missing "C:\x". Terminating.
  say("ERROR: " + std::string(what) + " \"" + path + "\". Terminating.");
  os_.exit(kind_.missing_code);
}

void launcher::say(std::string_view text) { print(stream::out, os_.console_text(text)); }

void launcher::print(stream to, std::string_view line) {
  // Whole lines: in veskv both of the child's streams are printed to standard output at once.
  std::lock_guard<std::mutex> hold(to == stream::out ? out_lock_ : err_lock_);
  // The line and its ending go out in one write, so no other thread's line lands between them.
  os_.write(to, std::string(line) + std::string(os_.line_end()));
}

int launcher::execute_process(const std::string& program, const std::string& arguments) {
  const bool relay = !kind_.windowed;
  // Windowed variants pass false, so the child shares the launcher's standard input and nothing is
  // relayed.
  std::unique_ptr<child_process> child = os_.start(command_line(program, arguments), relay);
  if (!child) give_up("Could not start", program);

  // Both streams are drained at once, so a child stalled on one full pipe cannot hold up the
  // reading of the other; the threads capture child by reference and are joined before it is
  // destroyed.
  std::thread errors([&] { pump(*child, stream::err); });
  std::thread output([&] { pump(*child, stream::out); });
  if (relay) relay_input(*child);
  // The joins return once both streams report their end.
  const int code = child->wait();
  errors.join();
  output.join();
  return code;
}

void launcher::relay_input(child_process& child) {
  while (std::optional<std::string> line = input_.next()) {
    // The child's end shows only here, so the line read after it is dropped.
    if (child.exited()) break;
    if (!child.write_input(*line + std::string(os_.line_end()))) break;
  }
  // Lets a child that reads its input to the end finish.
  child.close_input();
}

void launcher::pump(child_process& child, stream from) {
  // In windowed variants each pump adds an empty line at its stream's end, so two empty lines
  // follow a run's output.
  const stream to = kind_.windowed ? stream::out : from;
  line_reader lines([&](char* buffer, std::size_t size) { return child.read(from, buffer, size); });
  while (std::optional<std::string> line = lines.next()) print(to, *line);
  if (kind_.windowed) print(to, "");
}

}  // namespace launcher

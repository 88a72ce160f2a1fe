// What the launcher needs from the operating system. The start-up flow and the child runner
// are written once against this; platform_win32.cpp and platform_posix.cpp implement it, and
// the tests use a fake.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace launcher {

enum class stream { out, err };

// How joined paths look: the separator written between parts, and whether backslashes and
// drive letters count as roots (Windows) or only a leading slash does.
struct path_style {
  char separator;
  bool windows;
};

// A started child with pipes to its output and error streams, and to its input when asked for.
// Destroying it releases the pipes and the process.
class child_process {
public:
  virtual ~child_process() = default;
  // Blocks until bytes arrive; 0 when the stream has ended. Each stream has its own reader
  // thread, so the two may be read at once.
  virtual std::size_t read(stream from, char* buffer, std::size_t size) = 0;
  // False when the bytes can no longer be written (the child exited or closed its input).
  virtual bool write_input(std::string_view bytes) = 0;
  virtual void close_input() = 0;
  virtual bool exited() = 0;
  // Waits without a time limit for the child to end and returns its exit code.
  virtual int wait() = 0;
};

class platform {
public:
  virtual ~platform() = default;

  virtual path_style paths() const = 0;
  // Appended to every line the launcher writes, to its console or to the child.
  virtual std::string_view line_end() const = 0;

  // %NAME% references to set variables are replaced; all else stays as it is.
  virtual std::string expand(std::string_view text) = 0;
  // An empty value removes the variable. Children started later inherit it.
  virtual void set_env(const std::string& name, const std::string& value) = 0;

  // Both answer false, never fail, for an empty, malformed or unreadable path.
  virtual bool file_exists(const std::string& path) = 0;
  virtual bool dir_exists(const std::string& path) = 0;
  // The whole file; nothing when it cannot be opened or read.
  virtual std::optional<std::string> read_file(const std::string& path) = 0;

  virtual std::string current_dir() = 0;
  virtual void set_current_dir(const std::string& path) = 0;

  // The launcher's own standard input; 0 at its end.
  virtual std::size_t read_input(char* buffer, std::size_t size) = 0;
  // Writes the bytes in one piece; without a usable destination, or when the write fails,
  // nothing happens.
  virtual void write(stream to, std::string_view bytes) = 0;
  // The launcher's own (UTF-8) text in the encoding of its console.
  virtual std::string console_text(std::string_view text) = 0;

  // Starts the command line without a shell and without a window; nothing when the platform
  // refuses. Without pipe_input the child shares the launcher's standard input.
  virtual std::unique_ptr<child_process> start(const std::string& command_line, bool pipe_input) = 0;

  // Ends the process with the code; never returns.
  [[noreturn]] void exit(int code) {
    end_process(code);
    std::abort();
  }

protected:
  virtual void end_process(int code) = 0;
};

}  // namespace launcher

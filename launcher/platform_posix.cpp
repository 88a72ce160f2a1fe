// The launcher's platform on Linux: the same flow as on Windows, with '/' between path parts
// and the child's command line split as a Windows C runtime would split it.
#include "native_platform.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "text.h"

// Each spawned child receives this environment, including every set_env change.
extern char** environ;

namespace launcher {

namespace {

// Reads interrupted by a signal are retried; any other error returns 0, the same as a real end of
// stream.
std::size_t read_some(int fd, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t got = ::read(fd, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return 0;
  }
}

// Loops over partial writes; an error other than EINTR, or a zero-byte write, returns false with
// the rest unwritten.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// Resetting fd to -1 makes a second close_fd on it, as from close_all or the destructor, do
// nothing.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool stat_path(const std::string& path, struct stat& info) {
  // With an embedded NUL, c_str would name a shorter path, so such a path counts as absent.
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  return ::stat(path.c_str(), &info) == 0;
}

// Example: a child killed by signal 9 gives 137; a child that exits with 3 gives 3.
int exit_code(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return status;
}

class posix_child : public child_process {
public:
  posix_child(pid_t pid, int input, int output, int errors)
      : pid_(pid), input_(input), output_(output), errors_(errors) {}

  // The pipes are closed before the wait, so the child's reads and writes on them end instead of
  // blocking.
  ~posix_child() override {
    close_fd(input_);
    close_fd(output_);
    close_fd(errors_);
    if (!reaped_) wait();
  }

  std::size_t read(stream from, char* buffer, std::size_t size) override {
    return read_some(from == stream::out ? output_ : errors_, buffer, size);
  }

  bool write_input(std::string_view bytes) override {
    return input_ >= 0 && write_all(input_, bytes);
  }

  void close_input() override { close_fd(input_); }

  bool exited() override {
    // WNOHANG returns 0 while the child runs; once it is reaped, waitpid is not called again and
    // wait returns the stored status.
    if (!reaped_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return reaped_;
  }

  int wait() override {
    while (!reaped_) {
      // Only EINTR is retried; any other outcome, a waitpid error included, ends the loop with
      // status_ as it stands.
      if (::waitpid(pid_, &status_, 0) == pid_ || errno != EINTR) reaped_ = true;
    }
    return exit_code(status_);
  }

private:
  pid_t pid_;
  int input_, output_, errors_;
  int status_ = 0;
  bool reaped_ = false;
};

// Both ends close on exec: the child gets its own ends only through dup2.
bool make_pipe(int ends[2]) { return ::pipe2(ends, O_CLOEXEC) == 0; }

}  // namespace

native_platform::native_platform() {
  // A relayed line or a printed line can meet a closed pipe; the write fails and is dropped.
  std::signal(SIGPIPE, SIG_IGN);
}

path_style native_platform::paths() const { return {'/', false}; }

std::string_view native_platform::line_end() const { return "\n"; }

std::string native_platform::console_text(std::string_view text) { return std::string(text); }

// getenv gives nothing for an unset name, so expand_references leaves that %NAME% reference in
// place.
std::string native_platform::expand(std::string_view text) {
  return expand_references(text, [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  });
}

// An empty value unsets the variable, as on Windows.
void native_platform::set_env(const std::string& name, const std::string& value) {
  if (value.empty())
    ::unsetenv(name.c_str());
  else
    ::setenv(name.c_str(), value.c_str(), 1);
}

bool native_platform::file_exists(const std::string& path) {
  struct stat info;
  return stat_path(path, info) && S_ISREG(info.st_mode);
}

bool native_platform::dir_exists(const std::string& path) {
  struct stat info;
  return stat_path(path, info) && S_ISDIR(info.st_mode);
}

std::optional<std::string> native_platform::read_file(const std::string& path) {
  // O_CLOEXEC keeps the descriptor from being inherited by a child spawned while it is open.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ::close(fd);
      // A read error discards any bytes already read; only end of file returns them.
      if (got < 0) return std::nullopt;
      return bytes;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

std::string native_platform::current_dir() {
  // On ERANGE the buffer doubles, from 256 to 512 to 1024 and so on, until the path fits; any
  // other error gives an empty string.
  std::string path(256, '\0');
  while (!::getcwd(path.data(), path.size())) {
    if (errno != ERANGE) return {};
    path.resize(path.size() * 2);
  }
  // getcwd NUL-terminates inside the buffer, so the path ends at the first NUL.
  path.resize(path.find('\0'));
  return path;
}

void native_platform::set_current_dir(const std::string& path) {
  if (::chdir(path.c_str()) != 0) {
    // The flow goes on as if it had worked; the child then starts where the launcher is.
  }
}

std::size_t native_platform::read_input(char* buffer, std::size_t size) {
  return read_some(STDIN_FILENO, buffer, size);
}

void native_platform::write(stream to, std::string_view bytes) {
  write_all(to == stream::out ? STDOUT_FILENO : STDERR_FILENO, bytes);
}

std::unique_ptr<child_process> native_platform::start(const std::string& line, bool pipe_input) {
  // The words stay alive until the spawn is done, so argv's pointers into them remain valid.
  std::vector<std::string> words = split_command_line(line);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int input[2] = {-1, -1}, output[2] = {-1, -1}, errors[2] = {-1, -1};
  auto close_all = [&] {
    for (int* ends : {input, output, errors}) close_fd(ends[0]), close_fd(ends[1]);
  };
  // Without pipe_input the input ends stay -1, and the child inherits the launcher's standard
  // input.
  if ((pipe_input && !make_pipe(input)) || !make_pipe(output) || !make_pipe(errors)) {
    close_all();
    return nullptr;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 in the child copies each end onto descriptor 0, 1 or 2; those copies stay open across
  // exec, while the originals close.
  if (pipe_input) posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  // The launcher ignores SIGPIPE for itself only.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t restored;
  sigemptyset(&restored);
  sigaddset(&restored, SIGPIPE);
  // Ignored signals stay ignored across exec, so without POSIX_SPAWN_SETSIGDEF the child would
  // inherit SIG_IGN for SIGPIPE.
  posix_spawnattr_setsigdefault(&attributes, &restored);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  int failed = words.front().empty()
                   ? ENOENT
                   : posix_spawn(&pid, argv.front(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The launcher's copies of the child's ends are closed, since they would keep the output pipes
  // from ever reaching their end.
  close_fd(input[0]);
  close_fd(output[1]);
  close_fd(errors[1]);
  if (failed) {
    close_all();
    return nullptr;
  }
  return std::make_unique<posix_child>(pid, input[1], output[0], errors[0]);
}

// std::exit does not return, so platform::exit never reaches its abort.
void native_platform::end_process(int code) { std::exit(code); }

}  // namespace launcher

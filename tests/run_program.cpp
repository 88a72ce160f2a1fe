/*
 * Starts a program as a child with standard error always on a pipe and standard output on a pipe,
 * in a file or closed. finish_program then drains whichever pipes exist until each ends, reaps the
 * child and decodes how it ended; run_program chains the two.
 */
#include "tests/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

started_program start_program(const std::string& path, const std::vector<std::string>& args,
                              const run_options& options) {
  int out[2] = {-1, -1}, err[2];
  // out stays {-1, -1} unless it is a pipe, so FILE and CLOSED runs return -1 as the output end.
  if ((options.out == run_options::PIPE && pipe(out) != 0) || pipe(err) != 0) std::abort();
  const pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    if (options.out == run_options::PIPE) {
      dup2(out[1], 1);
      close(out[0]), close(out[1]);
    } else if (options.out == run_options::FILE) {
      const int file = open(options.out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // The test sees exit status 126 when the file cannot be opened.
      if (file < 0) _exit(126);
      dup2(file, 1);
      close(file);
    } else {
      // With descriptor 1 closed, every write to standard output fails.
      close(1);
    }
    dup2(err[1], 2);
    close(err[0]), close(err[1]);
    // A disposition carries over exec; the test's own runner may have ignored SIGPIPE.
    signal(SIGPIPE, options.ignore_sigpipe ? SIG_IGN : SIG_DFL);
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    // Reached only when execv fails.
    _exit(127);
  }
  // The parent must drop the write ends, or read would never return 0 and finish_program would
  // wait forever.
  if (out[1] >= 0) close(out[1]);
  close(err[1]);
  return {pid, out[0], err[0]};
}

program_run finish_program(started_program& program) {
  program_run run{};
  // poll skips negative descriptors, so a missing or already closed stream is never read.
  pollfd fds[2] = {{program.out, POLLIN, 0}, {program.err, POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open_streams = 0;
  for (const pollfd& f : fds) open_streams += f.fd >= 0;
  while (open_streams > 0) {
    poll(fds, 2, -1);
    for (int i = 0; i < 2; i++) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      // End of file or a read error both close the stream and count it as finished.
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, size_t(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        open_streams--;
      }
    }
  }
  program.out = program.err = -1;
  int status = 0;
  waitpid(program.pid, &status, 0);
  // A run killed by SIGINT gives status -1 and signal SIGINT; a normal exit gives signal 0.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return run;
}

program_run run_program(const std::string& path, const std::vector<std::string>& args,
                        const run_options& options) {
  started_program program = start_program(path, args, options);
  return finish_program(program);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A platform kept in memory: files and directories are sets of paths, the environment is a
// map, each started child follows a script, and everything written is collected.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform.h"
#include "text.h"

namespace launcher::testing {

// Thrown by the fake's exit, so that a test sees the code.
struct process_exit {
  int code;
};

struct child_script {
  std::vector<std::string> out = {}, err = {};  // chunks of each stream, as the reads return them
  int code = 0;
  bool cannot_start = false;
  // The output stream starts only once this many lines have been written since the start, to
  // either destination: with the error stream's lines and end counted, the order of all lines
  // is fixed.
  int output_after_writes = 0;
  int exits_after_input = -1;           // exited once this many lines were written
  bool refuses_input = false;           // every write fails, as after the child closed its input
};

// What a started child was given and what it received.
struct started_child {
  std::string command_line;
  bool pipe_input;
  std::string cwd;
  std::map<std::string, std::string> env;
  std::vector<std::string> input = {};  // each write, as written
  bool input_closed = false;
  bool released = false;
};

class fake_platform : public platform {
public:
  explicit fake_platform(path_style style = {'\\', true}, std::string_view end = "\r\n")
      : style_(style), line_end_(end) {}

  std::map<std::string, std::string> env;
  std::set<std::string> files, dirs;
  std::map<std::string, std::string> contents;  // files that can be read; others fail to read
  std::string cwd = "C:\\work";
  std::string input;                 // the launcher's own standard input
  std::size_t input_piece = 3;       // at most this many bytes per read
  std::deque<child_script> scripts;  // one per child, in start order
  std::deque<started_child> started;

  std::string written_out() {
    std::lock_guard<std::mutex> hold(lock_);
    return out_;
  }
  std::string written_err() {
    std::lock_guard<std::mutex> hold(lock_);
    return err_;
  }

  path_style paths() const override { return style_; }
  std::string_view line_end() const override { return line_end_; }

  std::string expand(std::string_view text) override {
    return expand_references(text, [this](const std::string& name) -> std::optional<std::string> {
      auto found = env.find(name);
      if (found == env.end()) return std::nullopt;
      return found->second;
    });
  }
  void set_env(const std::string& name, const std::string& value) override {
    if (value.empty())
      env.erase(name);
    else
      env[name] = value;
  }
  bool file_exists(const std::string& path) override { return files.count(path) > 0; }
  bool dir_exists(const std::string& path) override { return dirs.count(path) > 0; }
  std::optional<std::string> read_file(const std::string& path) override {
    auto found = contents.find(path);
    if (found == contents.end()) return std::nullopt;
    return found->second;
  }
  std::string current_dir() override { return cwd; }
  void set_current_dir(const std::string& path) override { cwd = path; }

  std::size_t read_input(char* buffer, std::size_t size) override {
    std::size_t got = std::min({size, input_piece, input.size() - input_at_});
    input.copy(buffer, got, input_at_);
    input_at_ += got;
    return got;
  }
  std::size_t input_left() const { return input.size() - input_at_; }

  void write(stream to, std::string_view bytes) override {
    std::lock_guard<std::mutex> hold(lock_);
    (to == stream::out ? out_ : err_) += bytes;
    ++writes_;
    written_.notify_all();
  }
  int writes() {
    std::lock_guard<std::mutex> hold(lock_);
    return writes_;
  }
  void wait_for_writes(int count) {
    std::unique_lock<std::mutex> hold(lock_);
    written_.wait(hold, [&] { return writes_ >= count; });
  }
  std::string console_text(std::string_view text) override { return std::string(text); }

  std::unique_ptr<child_process> start(const std::string& command_line, bool pipe_input) override;

protected:
  void end_process(int code) override { throw process_exit{code}; }

private:
  path_style style_;
  std::string line_end_;
  std::size_t input_at_ = 0;
  std::mutex lock_;
  std::condition_variable written_;
  int writes_ = 0;
  std::string out_, err_;
};

class fake_child : public child_process {
public:
  fake_child(child_script script, started_child& record, fake_platform& os)
      : script_(std::move(script)), record_(record), os_(os), writes_at_start_(os.writes()) {}
  ~fake_child() override { record_.released = true; }

  std::size_t read(stream from, char* buffer, std::size_t size) override {
    if (from == stream::out && next_out_ == 0) os_.wait_for_writes(writes_at_start_ + script_.output_after_writes);
    std::vector<std::string>& chunks = from == stream::out ? script_.out : script_.err;
    std::size_t& next = from == stream::out ? next_out_ : next_err_;
    if (next == chunks.size()) return 0;
    return chunks[next++].copy(buffer, size);
  }

  bool write_input(std::string_view bytes) override {
    if (script_.refuses_input || record_.input_closed) return false;
    record_.input.emplace_back(bytes);
    return true;
  }
  void close_input() override { record_.input_closed = true; }
  bool exited() override {
    return script_.exits_after_input >= 0 &&
           record_.input.size() >= static_cast<std::size_t>(script_.exits_after_input);
  }
  int wait() override { return script_.code; }

private:
  child_script script_;
  started_child& record_;
  fake_platform& os_;
  int writes_at_start_;
  std::size_t next_out_ = 0, next_err_ = 0;
};

inline std::unique_ptr<child_process> fake_platform::start(const std::string& command_line,
                                                           bool pipe_input) {
  child_script script = scripts.empty() ? child_script{} : scripts.front();
  if (!scripts.empty()) scripts.pop_front();
  if (script.cannot_start) return nullptr;
  started.push_back({command_line, pipe_input, cwd, env});
  return std::make_unique<fake_child>(std::move(script), started.back(), *this);
}

}  // namespace launcher::testing

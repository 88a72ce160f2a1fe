// The Linux platform on real files, variables and child processes; the child is the test
// stand-in (STAND_IN_PATH) or /bin/sh.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "flow.h"
#include "native_platform.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;

class PosixPlatform : public ::testing::Test {
protected:
  // Each test gets its own new temporary directory, removed in TearDown.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "launcher-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, hence the writable buffer; it returns null on failure.
    ASSERT_TRUE(mkdtemp(pattern.data()));
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void write_file(const std::string& name, const std::string& bytes) const {
    // Binary mode keeps the bytes exactly as given, with no line-end change.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  fs::path dir_;
  native_platform os_;
};

// Everything the child writes on both streams, and its exit code.
struct finished {
  std::string out, err;
  int code;
};

// Closes the input first so a child reading to its end is not left waiting, then reads output to
// its end, then the error stream, then waits for the code.
finished run_child(child_process& child, bool close_input = true) {
  if (close_input) child.close_input();
  finished result{};
  char buffer[256];
  for (stream from : {stream::out, stream::err}) {
    std::string& into = from == stream::out ? result.out : result.err;
    while (std::size_t got = child.read(from, buffer, sizeof buffer)) into.append(buffer, got);
  }
  result.code = child.wait();
  return result;
}

// The command line of STAND_IN_PATH with no arguments; tests append the commands it acts on.
std::string stand_in() { return command_line(STAND_IN_PATH, ""); }

TEST_F(PosixPlatform, ExistenceTests) {
  write_file("file", "x");
  fs::create_directory(dir_ / "dir");
  // A link to a file counts as a file, a trailing "/" on a directory still counts, a path through
  // a file counts as neither, and an embedded NUL makes both tests false rather than checking a
  // cut-off path.
  fs::create_symlink(dir_ / "file", dir_ / "link");
  struct {
    std::string path;
    bool file, dir;
  } cases[] = {
      {path("file"), true, false},
      {path("dir"), false, true},
      {path("dir") + "/", false, true},
      {path("link"), true, false},
      {path("absent"), false, false},
      {path("file") + "/x", false, false},
      {"", false, false},
      {path("file") + std::string(1, '\0') + "x", false, false},
      {std::string(1, '\0'), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(os_.file_exists(c.path), c.file) << c.path;
    EXPECT_EQ(os_.dir_exists(c.path), c.dir) << c.path;
  }
}

TEST_F(PosixPlatform, RelativePathsFromCurrentDirectory) {
  const std::string back = os_.current_dir();
  fs::create_directories(dir_ / "a" / "b");
  os_.set_current_dir(path("a"));
  // current_dir reports the resolved path, which may differ from the one given if the temporary
  // directory is reached through a link.
  EXPECT_EQ(os_.current_dir(), fs::canonical(dir_ / "a").string());
  // Relative paths are resolved against the new current directory.
  EXPECT_TRUE(os_.dir_exists("b"));
  EXPECT_FALSE(os_.dir_exists("a"));
  // Restored so later tests start in the same directory.
  os_.set_current_dir(back);
  EXPECT_EQ(os_.current_dir(), back);
}

TEST_F(PosixPlatform, Environment) {
  os_.set_env("LAUNCHER_TEST_VAR", "v 1");
  EXPECT_EQ(os_.expand("<%LAUNCHER_TEST_VAR%>"), "<v 1>");
  os_.set_env("LAUNCHER_TEST_VAR", "");
  // An empty value removes the variable rather than setting it to empty.
  EXPECT_EQ(getenv("LAUNCHER_TEST_VAR"), nullptr);  // removed, not set to empty
  // A reference to an unset variable is left as written.
  EXPECT_EQ(os_.expand("<%LAUNCHER_TEST_VAR%>"), "<%LAUNCHER_TEST_VAR%>");
}

TEST_F(PosixPlatform, ReadFile) {
  // The bytes come back unchanged, NULs included; an absent path or a directory gives nullopt.
  write_file("version.txt", std::string("\xFF\xFE" "1\0", 4));
  EXPECT_EQ(os_.read_file(path("version.txt")), std::string("\xFF\xFE" "1\0", 4));
  EXPECT_EQ(os_.read_file(path("absent")), std::nullopt);
  fs::create_directory(dir_ / "dir");
  EXPECT_EQ(os_.read_file(path("dir")), std::nullopt);
}

TEST_F(PosixPlatform, ChildGetsWordsAsWindowsWouldSplitThem) {
  fs::create_directory(dir_ / "with blank");
  fs::copy_file(STAND_IN_PATH, dir_ / "with blank" / "erl.exe");
  // The program sits in a directory with a blank and is named erl.exe. The output shows the
  // arguments split as on Windows: doubled blanks collapse, "c d" stays one word, and
  // backslash-quote gives a literal quote.
  auto child = os_.start(command_line(path("with blank/erl.exe"), "-pa a b -extra args  \"c d\" e\\\"f"),
                         true);
  ASSERT_TRUE(child);
  finished result = run_child(*child);
  EXPECT_EQ(result.out,
            "arg[1]=<-pa>\narg[2]=<a>\narg[3]=<b>\narg[4]=<-extra>\narg[5]=<args>\narg[6]=<c d>\n"
            "arg[7]=<e\"f>\n");
  EXPECT_EQ(result.code, 0);
}

TEST_F(PosixPlatform, ChildInheritsEnvironmentAndDirectory) {
  os_.set_env("VESK_DIR", "somewhere");
  const std::string back = os_.current_dir();
  os_.set_current_dir(dir_.string());
  // The child gets the variable and the directory in effect at start; restoring the directory
  // afterwards does not change what it saw.
  auto child = os_.start(stand_in() + " env:VESK_DIR cwd", true);
  os_.set_current_dir(back);
  ASSERT_TRUE(child);
  EXPECT_EQ(run_child(*child).out, "VESK_DIR=somewhere\ncwd=" + fs::canonical(dir_).string() + "\n");
  // Removes the variable so it does not leak into later tests.
  os_.set_env("VESK_DIR", "");
}

TEST_F(PosixPlatform, ChildStreamsAndExitCodes) {
  struct {
    std::string commands;
    std::string out, err;
    int code;
  } cases[] = {
      {"out:a err:b raw:c", "a\nc", "b\n", 0},
      {"exit:3", "", "", 3},
      {"exit:255", "", "", 255},
  };
  for (const auto& c : cases) {
    auto child = os_.start(stand_in() + " " + c.commands, true);
    ASSERT_TRUE(child);
    finished result = run_child(*child);
    EXPECT_EQ(result.out, c.out) << c.commands;
    EXPECT_EQ(result.err, c.err) << c.commands;
    EXPECT_EQ(result.code, c.code) << c.commands;
  }
  // $$ is the shell's own process id, so the shell kills itself; death by signal 9 is reported as
  // 128 + 9.
  auto killed = os_.start("\"/bin/sh\" -c \"kill -9 $$\"", true);
  ASSERT_TRUE(killed);
  EXPECT_EQ(run_child(*killed).code, 128 + 9);
}

TEST_F(PosixPlatform, ChildThatCannotStart) {
  write_file("not-executable", "#!/bin/sh\n");
  fs::create_directory(dir_ / "dir");
  // An absent file, a file without the execute bit, a directory and an empty program all make
  // start return null.
  for (const std::string& program : {path("absent"), path("not-executable"), path("dir"), std::string()}) {
    EXPECT_FALSE(os_.start(command_line(program, "x"), true)) << program;
  }
}

TEST_F(PosixPlatform, InputPipe) {
  auto child = os_.start(stand_in() + " read1 exited", true);
  ASSERT_TRUE(child);
  EXPECT_TRUE(child->write_input("one\n"));
  // The newline the child read is shown escaped, followed by its own line end.
  EXPECT_EQ(run_child(*child).out, "in:one\\n\n");
  // After run_child has waited, the child reports that it exited.
  EXPECT_TRUE(child->exited());
}

// Writing to a child that closed its input fails quietly, without a SIGPIPE.
TEST_F(PosixPlatform, WriteAfterChildClosedItsInput) {
  auto child = os_.start(stand_in() + " closein out:closed", true);
  ASSERT_TRUE(child);
  std::string said;
  char buffer[16];
  // Reads until the child has said it closed its input, so the writes below happen after the
  // close.
  while (!said.ends_with('\n')) {
    std::size_t got = child->read(stream::out, buffer, sizeof buffer);
    ASSERT_NE(got, 0u);
    said.append(buffer, got);
  }
  ASSERT_EQ(said, "closed\n");
  bool failed = false;
  // Up to 1000 writes, stopping at the first that fails; the test process survives, so no SIGPIPE
  // ended it.
  for (int i = 0; i < 1000 && !failed; ++i) failed = !child->write_input("line\n");
  EXPECT_TRUE(failed);
  EXPECT_EQ(run_child(*child).code, 0);
}

// The Linux platform with its console replaced, to run the whole child runner on real pipes.
class console_platform : public native_platform {
public:
  std::string input, out, err;
  // At most two bytes per read, so line ends split across reads on real pipes too.
  std::size_t read_input(char* buffer, std::size_t size) override {
    std::size_t got = input.copy(buffer, std::min<std::size_t>(size, 2), at_);
    at_ += got;
    return got;
  }
  // Collects console output instead of writing it, while child processes stay real.
  void write(stream to, std::string_view bytes) override { (to == stream::out ? out : err) += bytes; }

private:
  std::size_t at_ = 0;
};

constexpr variant console{.reads_plenn_dir = true, .runtime_first = false, .shell = false,
                          .windowed = false, .missing_code = 1};
constexpr variant windowed{.reads_plenn_dir = true, .runtime_first = false, .shell = false,
                           .windowed = true, .missing_code = 2};

// The child reads its input to the end, which comes because the relay closes it.
TEST(PosixChildRunner, RelaysInputToItsEnd) {
  console_platform os;
  // The last line has no line end, yet the child still receives it as a line ending in "\n".
  os.input = "one\ntwo\r\nthree";
  launcher flow(os, console);
  // The child echoes each line it reads, stops at the end of its input, and its exit code 7 is
  // returned unchanged.
  EXPECT_EQ(flow.execute_process(STAND_IN_PATH, "echo err:done exit:7"), 7);
  EXPECT_EQ(os.out, "in:one\\n\nin:two\\n\nin:three\\n\n");
  EXPECT_EQ(os.err, "done\n");
}

TEST(PosixChildRunner, ChildEndingBeforeItsInput) {
  console_platform os;
  // Many lines, while the child closes its input at once; the relay must stop on failed writes,
  // and the call returns the child's code 4.
  for (int i = 0; i < 20000; ++i) os.input += "line\n";
  launcher flow(os, console);
  EXPECT_EQ(flow.execute_process(STAND_IN_PATH, "closein out:bye exit:4"), 4);
  EXPECT_EQ(os.out, "bye\n");
}

TEST(PosixChildRunner, WindowedPrinters) {
  console_platform os;
  launcher flow(os, windowed);
  EXPECT_EQ(flow.execute_process(STAND_IN_PATH, "err:e out:o raw:tail"), 0);
  // Both streams end when the child does, and the two readers race: only the order within a
  // stream is fixed, and each end notice follows its own stream's lines.
  std::vector<std::string> lines, output;
  // Re-splits the captured output into lines, feeding it in chunks from a position held in the
  // closure.
  line_reader reader([&, at = std::size_t{0}](char* buffer, std::size_t size) mutable {
    std::size_t got = os.out.copy(buffer, size, at);
    at += got;
    return got;
  });
  while (auto line = reader.next()) lines.push_back(*line);
  for (const std::string& line : lines)
    if (line == "o" || line == "tail") output.push_back(line);
  EXPECT_EQ(output, (std::vector<std::string>{"o", "tail"})) << os.out;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "e"), 1) << os.out;
  // Five lines: e, o, tail (given its line end by the printer) and two empty end notices.
  EXPECT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines.back(), "");
  // The last line is an end notice; the first is never one, since both streams have lines and each
  // notice follows its own stream's lines.
  EXPECT_NE(lines.front(), "");
}

}  // namespace
}  // namespace launcher

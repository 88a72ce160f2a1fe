// The start-up flow and the child runner against the fake platform.
#include <climits>

#include <gtest/gtest.h>

#include "fake_platform.h"
#include "flow.h"

namespace launcher {
namespace {

using testing::child_script;
using testing::fake_platform;
using testing::process_exit;

// The console variant: it lets PLENN_DIR choose the package home, checks the version file and ebin
// before the runtime, passes -noshell, pipes the launcher's input to the child, and ends with code
// 1 when a path, the version line or a child start is missing.
constexpr variant vesk{.reads_plenn_dir = true, .runtime_first = false, .shell = false,
                       .windowed = false, .missing_code = 1};
// Differs from vesk in three tested ways: PLENN_DIR is ignored (the home is always under
// LOCALAPPDATA), the runtime is checked before the version file, and the run line has no -noshell.
constexpr variant veskh{.reads_plenn_dir = false, .runtime_first = true, .shell = true,
                        .windowed = false, .missing_code = 1};
// The windowed variant: no input pipe, the child's error stream is printed first with a line end
// marking each stream's end, and failures end with code 2.
constexpr variant veskv{.reads_plenn_dir = true, .runtime_first = false, .shell = false,
                        .windowed = true, .missing_code = 2};

// Pairs a variant with a name so SCOPED_TRACE can tell which variant failed.
struct named_variant {
  const char* name;
  const variant* kind;
};
// Walked by every test whose rule must hold for all three variants.
const named_variant all_variants[] = {{"vesk", &vesk}, {"veskh", &veskh}, {"veskv", &veskv}};

const std::string local = "C:\\Users\\u\\AppData\\Local";
// The runtime lives at a fixed place under LOCALAPPDATA, independent of the package home.
const std::string runtime = local + "\\erts\\27.3.4\\bin";
const std::string erl = runtime + "\\erl.exe";
const std::string escript = runtime + "\\escript.exe";
// The home used when PLENN_DIR is unset, ignored or refers to itself.
const std::string default_home = local + "\\plenn";

// A complete installation: runtime, version file, ebin and, unless told otherwise, vesk.beam.
struct installation {
  std::string home = default_home;
  // The raw file bytes, and below the version the flow must read from them; the two must agree,
  // because install_dir is built from the expected version and lay puts ebin there.
  std::string version_bytes = "1.0\r\n";
  std::string version = "1.0";
  bool beam = true;

  std::string version_file() const { return home + "\\etc\\version.txt"; }
  std::string install_dir() const {
    // Avoids a doubled separator: home "D:\pkg\" gives "D:\pkg\lib\morv\vesk", as does "D:\pkg".
    std::string dir = home + (home.ends_with('\\') ? "" : "\\") + "lib\\morv\\vesk";
    // An empty version leaves the directory without a version component, e.g. "...\lib\morv\vesk"
    // with ebin directly below it.
    return version.empty() ? dir : dir + "\\" + version;
  }
  std::string ebin() const { return install_dir() + "\\ebin"; }

  // Fills the fake with LOCALAPPDATA, both runtime files, a readable version file and ebin;
  // leaving out vesk.beam makes the flow start a build before the run.
  void lay(fake_platform& os) const {
    os.env["LOCALAPPDATA"] = local;
    os.files.insert({erl, escript, version_file()});
    os.contents[version_file()] = version_bytes;
    os.dirs.insert(ebin());
    if (beam) os.files.insert(ebin() + "\\vesk.beam");
  }
};

struct outcome {
  int code;
  // main returns normally after a run, while failures end through end_process, which the fake
  // turns into a process_exit throw.
  bool returned;  // from main, rather than through the platform's exit
};

outcome run(fake_platform& os, const variant& kind, const std::vector<std::string>& argv = {}) {
  // A fresh launcher per call, so no state carries between runs except what the fake holds.
  launcher flow(os, kind);
  try {
    return {flow.main(argv), true};
  } catch (const process_exit& ended) {
    return {ended.code, false};
  }
}

// The expected run command: the runtime path in quotes, one blank, then the arguments.
std::string run_line(const std::string& args) { return "\"" + erl + "\" " + args; }

// A child that writes the output chunks and no error line; veskv prints the error stream's end
// first, then the output lines and the output stream's end.
child_script output_only(const variant& kind, std::vector<std::string> out, int code = 0) {
  // In veskv the output stream waits for one write, the error stream's end notice, so the printed
  // order is fixed.
  return {.out = std::move(out), .code = code, .output_after_writes = kind.windowed ? 1 : 0};
}
std::string printed(const variant& kind, const std::string& lines) {
  // Wraps output lines with veskv's two end notices: "ran\r\n" becomes "\r\nran\r\n\r\n", the
  // first for the empty error stream, the last for the output stream.
  return kind.windowed ? "\r\n" + lines + "\r\n" : lines;
}

// Package home and the three exported variables, for each way PLENN_DIR can be set.
TEST(LauncherFlow, PackageHomeFromPlennDir) {
  struct {
    const char* plenn_dir;  // nullptr: not set
    std::string home, version_file, install_dir;
  } cases[] = {
      {nullptr, default_home, default_home + "\\etc\\version.txt", default_home + "\\lib\\morv\\vesk\\1.0"},
      {"D:\\pkg", "D:\\pkg", "D:\\pkg\\etc\\version.txt", "D:\\pkg\\lib\\morv\\vesk\\1.0"},
      {"D:\\pkg\\", "D:\\pkg\\", "D:\\pkg\\etc\\version.txt", "D:\\pkg\\lib\\morv\\vesk\\1.0"},
      {"rel\\pkg", "rel\\pkg", "rel\\pkg\\etc\\version.txt", "rel\\pkg\\lib\\morv\\vesk\\1.0"},
      {"%PLENN_DIR%", default_home, default_home + "\\etc\\version.txt",
       default_home + "\\lib\\morv\\vesk\\1.0"},
      {"", "", "etc\\version.txt", "lib\\morv\\vesk\\1.0"},
  };
  // Only the variants that read PLENN_DIR; veskh has its own test below.
  for (const auto& c : cases) {
    for (const variant* kind : {&vesk, &veskv}) {
      SCOPED_TRACE(c.plenn_dir ? c.plenn_dir : "(unset)");
      fake_platform os;
      installation{}.lay(os);
      // lay builds just the default installation, so each case also gets a version file and ebin
      // with vesk.beam at its own paths.
      os.files.insert(c.version_file);
      os.contents[c.version_file] = "1.0\n";
      os.dirs.insert(c.install_dir + "\\ebin");
      os.files.insert(c.install_dir + "\\ebin\\vesk.beam");
      // The empty case stores "" directly in the map, which reaches the flow as an empty home and
      // yields relative paths such as "etc\version.txt".
      if (c.plenn_dir) os.env["PLENN_DIR"] = c.plenn_dir;

      outcome result = run(os, *kind);
      ASSERT_TRUE(result.returned) << os.written_out();
      ASSERT_EQ(os.started.size(), 1u);
      const auto& env = os.started[0].env;
      // An empty home is exported through set_env with an empty value, which the fake treats as
      // removal.
      if (c.home.empty())
        EXPECT_EQ(env.count("PLENN_DIR"), 0u);
      else
        EXPECT_EQ(env.at("PLENN_DIR"), c.home);
      EXPECT_EQ(env.at("VESK_VERSION"), "1.0");
      EXPECT_EQ(env.at("VESK_DIR"), c.install_dir);
      EXPECT_EQ(os.started[0].command_line,
                run_line("-noshell -pa " + c.install_dir + "\\ebin -run vesk do -extra"));
    }
  }
}

TEST(LauncherFlow, VeskhIgnoresPlennDir) {
  fake_platform os;
  installation{}.lay(os);
  os.env["PLENN_DIR"] = "D:\\other";
  // A version file under the ignored directory shows veskh skips PLENN_DIR by rule, not because
  // the file is absent.
  os.files.insert("D:\\other\\etc\\version.txt");
  ASSERT_TRUE(run(os, veskh).returned) << os.written_out();
  ASSERT_EQ(os.started.size(), 1u);
  EXPECT_EQ(os.started[0].env.at("PLENN_DIR"), default_home);
  EXPECT_EQ(os.started[0].env.at("VESK_DIR"), default_home + "\\lib\\morv\\vesk\\1.0");
  EXPECT_EQ(os.started[0].command_line,
            run_line("-pa " + default_home + "\\lib\\morv\\vesk\\1.0\\ebin -run vesk do -extra"));
}

// Every variant reports the first absent path in its own order, ends with its own code, starts
// nothing, and exports the environment only once the ebin test has passed.
TEST(LauncherFlow, MissingPathsInVariantOrder) {
  const installation at;
  // The four checks in each order, mixing files and the ebin directory.
  const std::vector<std::string> file_first = {at.version_file(), at.ebin(), erl, escript};
  const std::vector<std::string> runtime_first = {erl, escript, at.version_file(), at.ebin()};
  for (const named_variant& v : all_variants) {
    SCOPED_TRACE(v.name);
    const auto& order = v.kind->runtime_first ? runtime_first : file_first;
    // Where ebin stands in the order; VESK_DIR is exported only once every check up to and
    // including it has passed.
    const std::size_t ebin_index = v.kind->runtime_first ? 3 : 1;
    for (std::size_t first_absent = 0; first_absent < order.size(); ++first_absent) {
      fake_platform os;
      at.lay(os);
      // Removes the chosen path and all later ones from both sets, so the earlier ones exist and
      // the first failure is order[first_absent]. Example: file_first with first_absent 2 keeps
      // the version file and ebin, removes erl and escript, reports erl, and VESK_DIR is set since
      // 2 > 1.
      for (std::size_t i = first_absent; i < order.size(); ++i) {
        os.files.erase(order[i]);
        os.dirs.erase(order[i]);
      }
      outcome result = run(os, *v.kind);
      EXPECT_FALSE(result.returned);
      EXPECT_EQ(result.code, v.kind->missing_code);
      EXPECT_EQ(os.written_out(), "ERROR: Missing \"" + order[first_absent] + "\". Terminating.\r\n");
      EXPECT_EQ(os.written_err(), "");
      EXPECT_TRUE(os.started.empty());
      // Checks the launcher's own environment, since nothing was started.
      EXPECT_EQ(os.env.count("VESK_DIR"), first_absent > ebin_index ? 1u : 0u);
    }
  }
}

// Without LOCALAPPDATA the reference is left unexpanded, so the default version file path keeps
// its literal text and fails the existence check.
TEST(LauncherFlow, LocalAppDataNotSet) {
  fake_platform os;
  outcome result = run(os, vesk);
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(os.written_out(),
            "ERROR: Missing \"%LOCALAPPDATA%\\plenn\\etc\\version.txt\". Terminating.\r\n");
}

// The version is the first line as it stands, whatever its encoding and line end.
TEST(LauncherFlow, VersionFromFirstLine) {
  struct {
    std::string bytes, version;
  } cases[] = {
      {"1.0\r\n2.0\r\n", "1.0"},
      {"1.0\n", "1.0"},
      {"1.0\r", "1.0"},
      {"1.0", "1.0"},
      {"\xEF\xBB\xBF" "1.0\n", "1.0"},
      {std::string("\xFF\xFE" "1\0.\0" "0\0\r\0\n\0", 12), "1.0"},
      {" 1.0 \n", " 1.0 "},
      {"\n1.0\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    fake_platform os;
    // The expected version also places ebin, so a wrong reading shows up as a missing path or a
    // wrong VESK_DIR.
    installation at{.version_bytes = c.bytes, .version = c.version};
    at.lay(os);
    ASSERT_TRUE(run(os, vesk).returned) << os.written_out();
    const auto& env = os.started.at(0).env;
    // The last case has an empty first line, giving an empty version and an install dir with no
    // version component.
    if (c.version.empty())
      EXPECT_EQ(env.count("VESK_VERSION"), 0u);  // an empty value removes it
    else
      EXPECT_EQ(env.at("VESK_VERSION"), c.version);
    EXPECT_EQ(env.at("VESK_DIR"), at.install_dir());
  }
}

TEST(LauncherFlow, VersionFileWithoutLine) {
  const installation at;
  for (const named_variant& v : all_variants) {
    // Three ways to get no line: an empty file, a file holding only the leading bytes the version
    // reader skips, and a file listed as existing whose read fails.
    for (const char* bytes : {"", "\xEF\xBB\xBF", "unreadable"}) {
      SCOPED_TRACE(std::string(v.name) + " " + bytes);
      fake_platform os;
      at.lay(os);
      // Left in files but taken out of contents, so the existence check passes and only the read
      // fails.
      if (std::string(bytes) == "unreadable")
        os.contents.erase(at.version_file());
      else
        os.contents[at.version_file()] = bytes;
      outcome result = run(os, *v.kind);
      EXPECT_FALSE(result.returned);
      EXPECT_EQ(result.code, v.kind->missing_code);
      EXPECT_EQ(os.written_out(), "ERROR: No version in \"" + at.version_file() + "\". Terminating.\r\n");
      EXPECT_TRUE(os.started.empty());
    }
  }
}

TEST(LauncherFlow, RunArgumentString) {
  struct {
    std::vector<std::string> argv;
    std::string tail;
  } cases[] = {
      {{}, "-extra"},
      {{"a"}, "-extra a"},
      {{"a b", "c"}, "-extra a b c"},
      {{"", "x"}, "-extra  x"},
      {{"x", ""}, "-extra x "},
      {{"\"q\"", "C:\\p\\"}, "-extra \"q\" C:\\p\\"},
  };
  const installation at;
  for (const auto& c : cases) {
    for (const named_variant& v : all_variants) {
      SCOPED_TRACE(std::string(v.name) + " " + c.tail);
      fake_platform os;
      at.lay(os);
      ASSERT_TRUE(run(os, *v.kind, c.argv).returned);
      std::string head = v.kind->shell ? "-pa " : "-noshell -pa ";
      EXPECT_EQ(os.started.at(0).command_line, run_line(head + at.ebin() + " -run vesk do " + c.tail));
      // Only the windowed variant starts its child without an input pipe.
      EXPECT_EQ(os.started[0].pipe_input, !v.kind->windowed);
    }
  }
}

TEST(LauncherFlow, RunArgumentsJoinedAsTheyAre) {
  // A program directory with a blank is not quoted in the argument string.
  EXPECT_EQ(run_arguments(false, "C:\\a b\\ebin", {"x"}), "-noshell -pa C:\\a b\\ebin -run vesk do -extra x");
  EXPECT_EQ(run_arguments(true, "e", {}), "-pa e -run vesk do -extra");
}

TEST(LauncherFlow, RunExitCodeReturnedUnchanged) {
  // Negative and extreme codes pass through main without change or clamping.
  for (int code : {0, 3, -1, -1073741819, INT_MIN, INT_MAX}) {
    fake_platform os;
    installation{}.lay(os);
    os.scripts.push_back({.code = code});
    outcome result = run(os, vesk);
    EXPECT_TRUE(result.returned);
    EXPECT_EQ(result.code, code);
    EXPECT_EQ(os.written_out(), "");
    // The child object has been destroyed by the time main returns.
    EXPECT_TRUE(os.started.at(0).released);
  }
}

TEST(LauncherFlow, RebuildWhenBeamMissing) {
  for (const named_variant& v : all_variants) {
    SCOPED_TRACE(v.name);
    fake_platform os;
    installation at{.beam = false};
    at.lay(os);
    // Scripts are taken in start order: the first for the build, the second for the run.
    os.scripts.push_back(output_only(*v.kind, {"built\n"}));
    os.scripts.push_back(output_only(*v.kind, {"ran\n"}, 5));
    outcome result = run(os, *v.kind);
    EXPECT_TRUE(result.returned);
    EXPECT_EQ(result.code, 5);
    EXPECT_EQ(os.written_out(), "Rebuilding VESK. Just a moment...\r\n" + printed(*v.kind, "built\r\n") +
                                    "vesk build complete.\r\n" + printed(*v.kind, "ran\r\n"));
    ASSERT_EQ(os.started.size(), 2u);
    EXPECT_EQ(os.started[0].command_line, "\"" + escript + "\" make_vesk");
    // The build runs in the install dir with VESK_DIR already exported; the run is back in the
    // original directory, and so is the launcher afterwards.
    EXPECT_EQ(os.started[0].cwd, at.install_dir());
    EXPECT_EQ(os.started[0].env.at("VESK_DIR"), at.install_dir());
    EXPECT_EQ(os.started[1].cwd, "C:\\work");
    EXPECT_EQ(os.cwd, "C:\\work");
  }
}

TEST(LauncherFlow, FailedRebuildEndsWithItsCode) {
  for (int code : {3, 1, -1, INT_MIN}) {
    for (const named_variant& v : all_variants) {
      SCOPED_TRACE(std::string(v.name) + " " + std::to_string(code));
      fake_platform os;
      installation at{.beam = false};
      at.lay(os);
      // A failing build ends through the platform's exit with the build's own code, even 1 or
      // INT_MIN, rather than the variant's missing code.
      os.scripts.push_back(output_only(*v.kind, {"trying\n"}, code));
      outcome result = run(os, *v.kind);
      EXPECT_FALSE(result.returned);
      EXPECT_EQ(result.code, code);
      EXPECT_EQ(os.written_out(), "Rebuilding VESK. Just a moment...\r\n" + printed(*v.kind, "trying\r\n") +
                                      "ERROR: vesk could not be built. Terminating.\r\n");
      EXPECT_EQ(os.started.size(), 1u);
      // The working directory stays where the build ran, since the flow ends before returning to
      // it.
      EXPECT_EQ(os.cwd, at.install_dir());  // not restored
    }
  }
}

TEST(LauncherFlow, ChildThatCannotStart) {
  for (const named_variant& v : all_variants) {
    fake_platform os;
    installation{}.lay(os);
    // vesk.beam is present, so the first child is the run and the message names the runtime.
    os.scripts.push_back({.cannot_start = true});
    outcome result = run(os, *v.kind);
    EXPECT_FALSE(result.returned);
    EXPECT_EQ(result.code, v.kind->missing_code);
    EXPECT_EQ(os.written_out(), "ERROR: Could not start \"" + erl + "\". Terminating.\r\n");
  }
}

TEST(LauncherFlow, PathsAndLineEndsOfLinux) {
  // The other path style with "\n" line ends: separators follow the platform, and a trailing "/"
  // on PLENN_DIR is not doubled.
  fake_platform os({'/', false}, "\n");
  os.env["LOCALAPPDATA"] = "/l";
  os.env["PLENN_DIR"] = "/p/";
  os.files = {"/l/erts/27.3.4/bin/erl.exe", "/l/erts/27.3.4/bin/escript.exe", "/p/etc/version.txt"};
  os.contents["/p/etc/version.txt"] = "2.1\r\n";
  // No vesk.beam, so this runs a build (first script) and then the run (second script).
  os.dirs = {"/p/lib/morv/vesk/2.1/ebin"};
  os.input = "a\r\n";
  os.scripts.push_back({.out = {"b\r\n"}});
  os.scripts.push_back({.err = {"c"}});
  ASSERT_TRUE(run(os, vesk).returned);
  EXPECT_EQ(os.started[0].cwd, "/p/lib/morv/vesk/2.1");
  // Input "a\r\n" reaches the build as one line with the platform's "\n".
  EXPECT_EQ(os.started[0].input, std::vector<std::string>{"a\n"});
  EXPECT_EQ(os.started[1].command_line,
            "\"/l/erts/27.3.4/bin/erl.exe\" -noshell -pa /p/lib/morv/vesk/2.1/ebin -run vesk do -extra");
  EXPECT_EQ(os.written_out(), "Rebuilding VESK. Just a moment...\nb\nvesk build complete.\n");
  // The run's unterminated error chunk "c" is printed with the platform line end.
  EXPECT_EQ(os.written_err(), "c\n");
}

// The printers of each variant, for streams cut at awkward places.
TEST(ChildRunner, Printers) {
  struct {
    const char* name;
    std::vector<std::string> out, err;
    std::string console_out, console_err;  // vesk and veskh
    std::string windowed_out;              // veskv, error stream first
  } cases[] = {
      {"two lines and one error", {"o1\r\no2\r\n"}, {"e1\n"}, "o1\r\no2\r\n", "e1\r\n",
       "e1\r\n\r\no1\r\no2\r\n\r\n"},
      {"no final line end", {"o1\no", "2"}, {"e"}, "o1\r\no2\r\n", "e\r\n", "e\r\n\r\no1\r\no2\r\n\r\n"},
      {"empty lines", {"\n\r\n", "\r"}, {}, "\r\n\r\n\r\n", "", "\r\n\r\n\r\n\r\n\r\n"},
      {"line end split across reads", {"a\r", "\nb\r", "\r\n"}, {}, "a\r\nb\r\n\r\n", "",
       "\r\na\r\nb\r\n\r\n\r\n"},
      {"nothing at all", {}, {}, "", "", "\r\n\r\n"},
  };
  for (const auto& c : cases) {
    for (const named_variant& v : all_variants) {
      SCOPED_TRACE(std::string(v.name) + ": " + c.name);
      fake_platform os;
      launcher flow(os, *v.kind);
      // The error stream first: its lines, and in veskv its end.
      int error_lines = 0;
      // Counts the expected error lines; each printed line is one write, so the output stream
      // waits until these, plus veskv's error-end notice, have been written. Example: "two lines
      // and one error" has 1 error line, so veskv output waits for 2 writes: "e1" and its end
      // notice.
      for (std::size_t at = 0; (at = c.console_err.find("\r\n", at)) != std::string::npos; at += 2)
        ++error_lines;
      os.scripts.push_back(
          {.out = c.out, .err = c.err, .output_after_writes = error_lines + (v.kind->windowed ? 1 : 0)});
      // The child runner is driven directly with a program and argument string; it returns the
      // child's code.
      EXPECT_EQ(flow.execute_process("C:\\p.exe", "x"), 0);
      EXPECT_EQ(os.written_out(), v.kind->windowed ? c.windowed_out : c.console_out);
      EXPECT_EQ(os.written_err(), v.kind->windowed ? "" : c.console_err);
    }
  }
}

TEST(ChildRunner, CommandLine) {
  fake_platform os;
  launcher flow(os, vesk);
  // Blanks and tabs around the program are trimmed before quoting; an already quoted program is
  // not quoted again, and an empty argument string adds no trailing blank.
  flow.execute_process(" C:\\Program Files\\erl.exe\t", "-a  \"b\"");
  flow.execute_process("\"C:\\q.exe\"", "");
  EXPECT_EQ(os.started[0].command_line, "\"C:\\Program Files\\erl.exe\" -a  \"b\"");
  EXPECT_EQ(os.started[1].command_line, "\"C:\\q.exe\"");
}

TEST(ChildRunner, InputRelayedLineByLine) {
  struct {
    const char* name;
    std::string input;
    child_script script;
    std::vector<std::string> received;
  } cases[] = {
      {"each line end becomes the platform's", "a\nb\r\nc\rd", {}, {"a\r\n", "b\r\n", "c\r\n", "d\r\n"}},
      {"empty lines are lines", "\n\r\n", {}, {"\r\n", "\r\n"}},
      {"input already at its end", "", {}, {}},
      {"line after the child's end dropped", "a\nb\nc\n", {.exits_after_input = 1}, {"a\r\n"}},
      {"child gone at the first line", "a\n", {.exits_after_input = 0}, {}},
      {"writes fail", "a\nb\n", {.refuses_input = true}, {}},
  };
  // Reads of 1, 3 and 100 bytes, so line ends fall both inside and across reads.
  for (std::size_t piece : {1u, 3u, 100u}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      fake_platform os;
      os.input = c.input;
      os.input_piece = piece;
      os.scripts.push_back(c.script);
      launcher flow(os, vesk);
      EXPECT_EQ(flow.execute_process("p", ""), 0);
      EXPECT_EQ(os.started[0].input, c.received);
      // The child's input is closed in every case, including when writes failed.
      EXPECT_TRUE(os.started[0].input_closed);
    }
  }
}

// The line read after the build's end is dropped; the lines after it belong to the run.
TEST(ChildRunner, InputCarriesOverFromBuildToRun) {
  fake_platform os;
  installation{.beam = false}.lay(os);
  // With 100-byte reads the whole input arrives in one read during the build, so lines it buffered
  // must carry over to the run.
  os.input = "a\nb\nc\nd";
  os.input_piece = 100;
  os.scripts.push_back({.exits_after_input = 1});
  os.scripts.push_back({});
  ASSERT_TRUE(run(os, vesk).returned);
  // "b" is read after the build exited and dropped; "c" and "d" go to the run.
  EXPECT_EQ(os.started[0].input, std::vector<std::string>{"a\r\n"});
  EXPECT_EQ(os.started[1].input, (std::vector<std::string>{"c\r\n", "d\r\n"}));
}

TEST(ChildRunner, WindowedRelaysNoInput) {
  fake_platform os;
  os.input = "a\n";
  launcher flow(os, veskv);
  flow.execute_process("p", "");
  EXPECT_FALSE(os.started[0].pipe_input);
  EXPECT_TRUE(os.started[0].input.empty());
  // Nothing was read from the launcher's input, since the windowed child has no pipe.
  EXPECT_EQ(os.input_left(), 2u);
  EXPECT_TRUE(os.started[0].released);
}

}  // namespace
}  // namespace launcher

// The launcher's text rules: path joining, command lines, variable references, the version
// file's first line and line splitting.
#include <map>

#include <gtest/gtest.h>

#include "text.h"

namespace launcher {
namespace {

// With the flag set, join counts a backslash as well as a slash as a separator, and a letter with
// a colon as rooted; posix counts only a slash.
constexpr path_style windows{'\\', true};
constexpr path_style posix{'/', false};

// Only the path's last character is checked, so a doubled backslash stays. "1:b" is appended
// because only an ASCII letter makes a drive, while "z:" replaces the path. In posix style a
// backslash or a drive prefix is ordinary text.
TEST(PathJoin, Rules) {
  struct {
    path_style style;
    std::string path, part, joined;
  } cases[] = {
      {windows, "C:\\a", "b", "C:\\a\\b"},
      {windows, "C:\\a\\", "b", "C:\\a\\b"},
      {windows, "C:\\a/", "b", "C:\\a/b"},
      {windows, "", "b", "b"},
      {windows, "C:\\a", "", "C:\\a"},
      {windows, "", "", ""},
      {windows, "C:\\a", "\\b", "\\b"},
      {windows, "C:\\a", "/b", "/b"},
      {windows, "C:\\a", "D:b", "D:b"},
      {windows, "C:\\a", "z:", "z:"},
      {windows, "C:\\a", "1:b", "C:\\a\\1:b"},
      {windows, "C:\\a", "b:\\", "b:\\"},
      {windows, "a b", " c ", "a b\\ c "},
      {windows, "%LOCALAPPDATA%", "plenn", "%LOCALAPPDATA%\\plenn"},
      {windows, "C:\\a\\\\", "b", "C:\\a\\\\b"},
      {posix, "/a", "b", "/a/b"},
      {posix, "/a/", "b", "/a/b"},
      {posix, "/a", "/b", "/b"},
      {posix, "/a", "\\b", "/a/\\b"},
      {posix, "/a", "C:b", "/a/C:b"},
      {posix, "a\\", "b", "a\\/b"},
      {posix, "", "b", "b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(join(c.style, c.path, c.part), c.joined) << c.path << " + " << c.part;
  }
}

// Each part goes through the single join in turn: an empty part changes nothing, a rooted one
// drops all before it, and an empty start path stays relative.
TEST(PathJoin, PartByPart) {
  EXPECT_EQ(join(windows, "C:\\h\\", {"lib", "morv", "vesk", "1.0"}), "C:\\h\\lib\\morv\\vesk\\1.0");
  EXPECT_EQ(join(windows, "C:\\h", {"lib", "morv", "vesk", ""}), "C:\\h\\lib\\morv\\vesk");
  EXPECT_EQ(join(windows, "C:\\h", {"lib", "morv", "vesk", "D:\\v"}), "D:\\v");
  EXPECT_EQ(join(posix, "/l", {"erts", "27.3.4", "bin"}), "/l/erts/27.3.4/bin");
  EXPECT_EQ(join(posix, "", {"etc", "version.txt"}), "etc/version.txt");
}

// The program counts as quoted only with at least two characters that start and end with a quote.
// So a lone quote, or an unclosed leading one, is wrapped again, and the arguments follow
// verbatim.
TEST(CommandLine, QuotesTheProgramOnly) {
  struct {
    std::string program, arguments, line;
  } cases[] = {
      {"C:\\x\\erl.exe", "-a b", "\"C:\\x\\erl.exe\" -a b"},
      {" C:\\x y\\erl.exe \t", "", "\"C:\\x y\\erl.exe\""},
      {"\"C:\\q\"", "x", "\"C:\\q\" x"},
      {"\"C:\\q", "x", "\"\"C:\\q\" x"},
      {"\"", "", "\"\"\""},
      {"p", " a  \"b c\" ", "\"p\"  a  \"b c\" "},
  };
  for (const auto& c : cases) EXPECT_EQ(command_line(c.program, c.arguments), c.line);
}

// Backslashes in the program name are plain, so one before the closing quote stays. In later
// words, 2n backslashes before a quote give n and the quote toggles; 2n+1 give n and a literal
// quote. So a, two backslashes, a quote, b c, a quote gives a, one backslash, b c. An unclosed
// quote runs to the end, and an empty line gives one empty word.
TEST(CommandLine, SplitLikeTheWindowsRuntime) {
  struct {
    std::string line;
    std::vector<std::string> words;
  } cases[] = {
      {"\"C:\\a b\\erl.exe\" -pa x", {"C:\\a b\\erl.exe", "-pa", "x"}},
      {"p a  b\t c ", {"p", "a", "b", "c"}},
      {"p \"a b\" c", {"p", "a b", "c"}},
      {"p a\"b c\"d", {"p", "ab cd"}},
      {"p a\\\\b", {"p", "a\\\\b"}},
      {"p a\\\"b", {"p", "a\"b"}},
      {"p a\\\\\"b c\"", {"p", "a\\b c"}},
      {"p a\\\\\\\"b", {"p", "a\\\"b"}},
      {"p C:\\dir\\", {"p", "C:\\dir\\"}},
      {"p \"\"", {"p", ""}},
      {"p \"\" \"\"", {"p", "", ""}},
      {"p \"a\"\"b\"", {"p", "a\"b"}},
      {"p \"a b", {"p", "a b"}},
      {"\"C:\\dir\\\" x", {"C:\\dir\\", "x"}},
      {"C:\\a\"b c\" d", {"C:\\ab c", "d"}},
      {"", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_command_line(c.line), c.words) << c.line;
}

// The empty name of %% and unknown names stay as written. Scanning resumes after a reference's
// closing percent, so in %B%x%A% that percent is not reused and %A% still expands. An empty value
// removes its reference.
TEST(VariableReferences, Expansion) {
  const std::map<std::string, std::string> env = {{"A", "1"}, {"EMPTY", ""}, {"P", "%A%"}};
  auto lookup = [&](const std::string& name) -> std::optional<std::string> {
    auto found = env.find(name);
    if (found == env.end()) return std::nullopt;
    return found->second;
  };
  struct {
    std::string text, expanded;
  } cases[] = {
      {"%A%", "1"},
      {"x%A%y%A%", "x1y1"},
      {"%B%", "%B%"},
      {"%B%x%A%", "%B%x1"},
      {"%A", "%A"},
      {"%%", "%%"},
      {"%EMPTY%x", "x"},
      {"%P%", "%A%"},  // values are not expanded again
      {"", ""},
      {"no references", "no references"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand_references(c.text, lookup), c.expanded) << c.text;
}

// Built from integers because a string literal turned into std::string stops at its first zero
// byte, and the wide encodings need zero bytes.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// Nothing comes back only when no byte follows the mark; an empty line gives an empty string.
// Broken input becomes U+FFFD: a high surrogate followed by a, a trailing odd byte, and the UTF-32
// value 0x110000, which is above 0x10FFFF.
TEST(FirstLine, EncodingsAndLineEnds) {
  struct {
    const char* name;
    std::string bytes;
    std::optional<std::string> line;
  } cases[] = {
      {"crlf", "1.0\r\n2.0", "1.0"},
      {"lf", "1.0\n2.0", "1.0"},
      {"cr", "1.0\r2.0", "1.0"},
      {"no line end", "1.0", "1.0"},
      {"blanks kept", " 1.0 \t\n", " 1.0 \t"},
      {"empty first line", "\n1.0", ""},
      {"empty first line, crlf", "\r\n", ""},
      {"nothing", "", std::nullopt},
      {"utf-8 mark", "\xEF\xBB\xBF" "1.0\r\n", "1.0"},
      {"utf-8 mark only", "\xEF\xBB\xBF", std::nullopt},
      {"utf-8 mark, empty line", "\xEF\xBB\xBF\n", ""},
      {"utf-8 without mark", "\xC3\xA9\n", "\xC3\xA9"},
      {"utf-16le", bytes({0xFF, 0xFE, '1', 0, '.', 0, '0', 0, '\r', 0, '\n', 0, 'x', 0}), "1.0"},
      {"utf-16be", bytes({0xFE, 0xFF, 0, '1', 0, '.', 0, '0', 0, '\n'}), "1.0"},
      {"utf-32le", bytes({0xFF, 0xFE, 0, 0, '1', 0, 0, 0, '\r', 0, 0, 0}), "1"},
      {"utf-32be", bytes({0, 0, 0xFE, 0xFF, 0, 0, 0, '1', 0, 0, 0, '\n'}), "1"},
      {"utf-16le mark only", bytes({0xFF, 0xFE}), std::nullopt},
      {"utf-16be mark only", bytes({0xFE, 0xFF}), std::nullopt},
      {"utf-32le mark only", bytes({0xFF, 0xFE, 0, 0}), std::nullopt},
      {"utf-16le accented", bytes({0xFF, 0xFE, 0xE9, 0}), "\xC3\xA9"},
      {"utf-16le surrogate pair", bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}), "\xF0\x9F\x98\x80"},
      {"utf-16le lone surrogate", bytes({0xFF, 0xFE, 0x3D, 0xD8, 'a', 0}), "\xEF\xBF\xBD" "a"},
      {"utf-16le odd byte", bytes({0xFF, 0xFE, 'a', 0, 'b'}), "a\xEF\xBF\xBD"},
      {"utf-32be beyond unicode", bytes({0, 0, 0xFE, 0xFF, 0, 0x11, 0, 0}), "\xEF\xBF\xBD"},
      {"utf-16le empty line", bytes({0xFF, 0xFE, '\n', 0}), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(first_line(c.bytes), c.line) << c.name;
}

// Reads the chunks one per call, counting the calls.
struct chunk_source {
  std::vector<std::string> chunks;
  std::size_t calls = 0;
  // Every call counts, including those past the last chunk that return 0, so a test can see
  // whether the reader read again after the end.
  std::size_t operator()(char* buffer, std::size_t size) {
    if (calls++ >= chunks.size()) return 0;
    return chunks[calls - 1].copy(buffer, size);
  }
};

// A CR and an LF make one line end even when split over chunks, while an LF then a CR are two. For
// the chunks CR, CR, LF, LF: each CR ends an empty line, the first LF follows a CR and is skipped,
// and the last LF ends a third. A tail without a line end still counts as a line.
TEST(LineReader, SplitsAtEveryLineEnd) {
  struct {
    std::vector<std::string> chunks, lines;
  } cases[] = {
      {{"a\nb\n"}, {"a", "b"}},
      {{"a\r", "\nb"}, {"a", "b"}},
      {{"a\r\r\nb\n"}, {"a", "", "b"}},
      {{"a\n\n"}, {"a", ""}},
      {{"a\n\r"}, {"a", ""}},
      {{"\r"}, {""}},
      {{"\r", "\r", "\n", "\n"}, {"", "", ""}},
      {{"ta", "il"}, {"tail"}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    chunk_source source{c.chunks};
    // std::ref makes the reader call this object, so source.calls counts the reader's own reads
    // rather than those of a copy.
    line_reader reader(std::ref(source));
    std::vector<std::string> lines;
    while (auto line = reader.next()) lines.push_back(*line);
    EXPECT_EQ(lines, c.lines);
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(source.calls, c.chunks.size() + 1);  // nothing read after the end
  }
}

}  // namespace
}  // namespace launcher

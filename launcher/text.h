// The launcher's text rules that need no operating system: path joining, command lines,
// line splitting, the version file's first line, variable references.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

namespace launcher {

// An empty part leaves the path, an empty path gives the part, a rooted part replaces the
// path; otherwise one separator goes between them unless the path already ends with one.
std::string join(const path_style& style, std::string_view path, std::string_view part);
std::string join(const path_style& style, std::string_view path,
                 std::initializer_list<std::string_view> parts);

// The program path trimmed and in double quotes (unless already quoted), then one blank and
// the argument string when there is one. Nothing else is quoted.
std::string command_line(std::string_view program, std::string_view arguments);

// Splits a command line into arguments the way a Windows C runtime does, so that a child on
// any platform receives the same words.
std::vector<std::string> split_command_line(std::string_view line);

// Replaces each %NAME% whose lookup gives a value; any other reference stays unchanged.
std::string expand_references(std::string_view text,
                              const std::function<std::optional<std::string>(const std::string&)>& lookup);

// The first line of a text file's bytes as UTF-8: decoded as the byte-order mark says (UTF-8
// without one), ended by a carriage return, a line feed or both. Nothing for a file without
// any character.
std::optional<std::string> first_line(std::string_view bytes);

// Cuts a byte stream into lines at a carriage return, a line feed or the two together, also
// when the pair arrives in two pieces.
class line_splitter {
public:
  void feed(std::string_view bytes, const std::function<void(std::string_view)>& line);
  // Text after the last line end, if any, as one more line.
  void finish(const std::function<void(std::string_view)>& line);

private:
  std::string partial_;
  bool after_cr_ = false;
};

// Lines of a byte source read in pieces; the source returns 0 at its end, after which no
// further read is made.
class line_reader {
public:
  explicit line_reader(std::function<std::size_t(char*, std::size_t)> source)
      : source_(std::move(source)) {}
  std::optional<std::string> next();

private:
  std::function<std::size_t(char*, std::size_t)> source_;
  line_splitter splitter_;
  std::deque<std::string> ready_;
  bool ended_ = false;
};

}  // namespace launcher

/*
 * Implements the launcher's text rules over plain strings. first_line picks an encoding from the
 * byte-order-mark table, then either cuts UTF-8 bytes at the first line end or decodes UTF-16 or
 * UTF-32 units into UTF-8. line_splitter keeps the unfinished line and a trailing-CR flag across
 * feed calls. line_reader pulls chunks from its source into one splitter, queues the finished
 * lines and hands them out one per next call.
 */
#include "text.h"

#include <cstdint>

namespace launcher {

namespace {

bool is_separator(const path_style& style, char c) {
  return c == '/' || (style.windows && c == '\\');
}

// Needs a non-empty part because of front(), so join tests for emptiness first. A drive is an
// ASCII letter then a colon, with nothing required after it.
bool is_rooted(const path_style& style, std::string_view part) {
  if (is_separator(style, part.front())) return true;
  if (!style.windows || part.size() < 2 || part[1] != ':') return false;
  char letter = part[0];
  return (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Callers pass at most 0x10FFFF. Example: 0xE9 is below 0x800, so it becomes 0xC0|3 = 0xC3 and
// then 0x80|0x29 = 0xA9.
void append_utf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

constexpr std::uint32_t replacement = 0xFFFD;

enum class encoding { utf8, utf16le, utf16be, utf32le, utf32be };

struct byte_order_mark {
  std::string_view bytes;
  encoding enc;
};

// UTF-32LE before UTF-16LE: its mark begins with the same two bytes.
constexpr byte_order_mark marks[] = {
    {"\xEF\xBB\xBF", encoding::utf8},
    {std::string_view("\xFF\xFE\0\0", 4), encoding::utf32le},
    {std::string_view("\0\0\xFE\xFF", 4), encoding::utf32be},
    {"\xFF\xFE", encoding::utf16le},
    {"\xFE\xFF", encoding::utf16be},
};

// Builds the value most significant byte first, so for little endian it walks the unit backwards:
// bytes 0x34 0x12 give 0x1234. The caller keeps at+width within bytes.
std::uint32_t unit(std::string_view bytes, std::size_t at, std::size_t width, bool big_endian) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    std::size_t index = big_endian ? at + i : at + width - 1 - i;
    value = value << 8 | static_cast<unsigned char>(bytes[index]);
  }
  return value;
}

// Code points of UTF-16 or UTF-32 text until the first line end; broken units become U+FFFD.
std::string decode_wide_line(std::string_view bytes, std::size_t width, bool big_endian) {
  std::string line;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::uint32_t code;
    if (bytes.size() - at < width) {
      code = replacement;
      at = bytes.size();
    } else {
      code = unit(bytes, at, width, big_endian);
      at += width;
      // A high surrogate joins only a low one that follows it. Otherwise the next unit is read on
      // its own and the high one is replaced below. Example: 0xD801 then 0xDC37 give 0x10000 + (1
      // << 10) + 0x37 = 0x10437.
      if (width == 2 && code >= 0xD800 && code < 0xDC00 && bytes.size() - at >= 2) {
        std::uint32_t low = unit(bytes, at, 2, big_endian);
        if (low >= 0xDC00 && low < 0xE000) {
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          at += 2;
        }
      }
      if ((code >= 0xD800 && code < 0xE000) || code > 0x10FFFF) code = replacement;
    }
    // Either line end stops the line, so the LF of a CRLF is never read.
    if (code == '\r' || code == '\n') break;
    append_utf8(line, code);
  }
  return line;
}

}  // namespace

// Emptiness is tested before is_rooted, which needs a character. Only the path's last character is
// checked, so a doubled separator stays.
std::string join(const path_style& style, std::string_view path, std::string_view part) {
  if (part.empty()) return std::string(path);
  if (path.empty() || is_rooted(style, part)) return std::string(part);
  std::string joined(path);
  if (!is_separator(style, path.back())) joined += style.separator;
  joined += part;
  return joined;
}

std::string join(const path_style& style, std::string_view path,
                 std::initializer_list<std::string_view> parts) {
  std::string joined(path);
  // Folds left, so a rooted part discards everything before it and an empty part is skipped.
  for (std::string_view part : parts) joined = join(style, joined, part);
  return joined;
}

std::string command_line(std::string_view program, std::string_view arguments) {
  constexpr std::string_view white = " \t\r\n\v\f";
  std::size_t first = program.find_first_not_of(white);
  program = first == std::string_view::npos
                ? std::string_view()
                : program.substr(first, program.find_last_not_of(white) - first + 1);
  // The length check keeps a lone quote from counting as quoted. A program of only whitespace
  // becomes two quotes.
  bool quoted = program.size() >= 2 && program.front() == '"' && program.back() == '"';
  std::string line = quoted ? std::string(program) : '"' + std::string(program) + '"';
  if (!arguments.empty()) {
    line += ' ';
    line += arguments;
  }
  return line;
}

std::vector<std::string> split_command_line(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  const std::size_t end = line.size();

  // The program name: quotes group, backslashes are plain characters.
  std::string program;
  bool in_quotes = false;
  // Quotes only decide whether blanks end the name, and they are dropped. Backslashes are copied,
  // so a name may end in one before its closing quote.
  for (; at < end && (in_quotes || !is_blank(line[at])); ++at) {
    if (line[at] == '"')
      in_quotes = !in_quotes;
    else
      program += line[at];
  }
  // Pushed even when empty, so an empty line gives one word.
  words.push_back(program);

  for (;;) {
    while (at < end && is_blank(line[at])) ++at;
    if (at == end) break;
    std::string word;
    in_quotes = false;
    while (at < end && (in_quotes || !is_blank(line[at]))) {
      std::size_t backslashes = 0;
      while (at < end && line[at] == '\\') ++backslashes, ++at;
      if (at < end && line[at] == '"') {
        // Either count halves. An odd backslash escapes the quote; otherwise the quote pairs with
        // a following one inside quotes or toggles quoting.
        word.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          word += '"';
          ++at;
        } else if (in_quotes && at + 1 < end && line[at + 1] == '"') {
          word += '"';  // "" inside quotes is one quote, and the quotes go on
          at += 2;
        } else {
          in_quotes = !in_quotes;
          ++at;
        }
      } else {
        word.append(backslashes, '\\');
        // The blank test stops at the blank that ends the word, which the outer loop then skips.
        // Backslashes here stay literal.
        if (at < end && (in_quotes || !is_blank(line[at]))) word += line[at++];
      }
    }
    words.push_back(word);
  }
  return words;
}

std::string expand_references(std::string_view text,
                              const std::function<std::optional<std::string>(const std::string&)>& lookup) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t open = text.find('%', at);
    std::size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
    if (close == std::string_view::npos) {
      out += text.substr(at);
      break;
    }
    out += text.substr(at, open - at);
    std::string name(text.substr(open + 1, close - open - 1));
    std::optional<std::string> value;
    // %% has an empty name and is kept without a lookup. An unresolved reference is copied with
    // both signs, and its closing sign is never reused as an opener.
    if (!name.empty()) value = lookup(name);
    out += value ? std::string_view(*value) : text.substr(open, close - open + 1);
    at = close + 1;
  }
  return out;
}

std::optional<std::string> first_line(std::string_view bytes) {
  encoding enc = encoding::utf8;
  for (const byte_order_mark& mark : marks) {
    if (bytes.starts_with(mark.bytes)) {
      enc = mark.enc;
      bytes.remove_prefix(mark.bytes.size());
      break;
    }
  }
  // Nothing comes back only when no byte follows the mark; a lone line end gives an empty line.
  if (bytes.empty()) return std::nullopt;
  switch (enc) {
    case encoding::utf8:
      // Kept as bytes: a path on Linux is bytes, and Windows replaces what is not UTF-8.
      return std::string(bytes.substr(0, bytes.find_first_of("\r\n")));
    case encoding::utf16le: return decode_wide_line(bytes, 2, false);
    case encoding::utf16be: return decode_wide_line(bytes, 2, true);
    case encoding::utf32le: return decode_wide_line(bytes, 4, false);
    case encoding::utf32be: return decode_wide_line(bytes, 4, true);
  }
  return std::nullopt;
}

void line_splitter::feed(std::string_view bytes, const std::function<void(std::string_view)>& line) {
  for (char c : bytes) {
    // Decided before after_cr_ changes, and after_cr_ survives between calls, so a CR ending one
    // chunk and an LF starting the next make one end. For a, CR, CR, LF: the first CR ends a, the
    // second ends an empty line, and the LF is skipped.
    bool lf_of_crlf = after_cr_ && c == '\n';
    after_cr_ = c == '\r';
    if (lf_of_crlf) continue;
    if (c == '\r' || c == '\n') {
      line(partial_);
      partial_.clear();
    } else {
      partial_ += c;
    }
  }
}

void line_splitter::finish(const std::function<void(std::string_view)>& line) {
  // A trailing line end leaves partial_ empty, so no extra empty line appears. The reset lets the
  // splitter take a new stream.
  if (!partial_.empty()) line(partial_);
  partial_.clear();
  after_cr_ = false;
}

std::optional<std::string> line_reader::next() {
  char buffer[4096];
  // A chunk may finish any number of lines, so reading goes on until one is queued or the source
  // ends. Once ended_ is set, the source is never called again.
  while (ready_.empty() && !ended_) {
    std::size_t got = source_(buffer, sizeof buffer);
    auto keep = [this](std::string_view line) { ready_.emplace_back(line); };
    if (got == 0) {
      ended_ = true;
      splitter_.finish(keep);
    } else {
      splitter_.feed(std::string_view(buffer, got), keep);
    }
  }
  if (ready_.empty()) return std::nullopt;
  std::string line = std::move(ready_.front());
  ready_.pop_front();
  return line;
}

}  // namespace launcher

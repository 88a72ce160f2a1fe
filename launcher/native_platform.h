// The platform of the machine the launcher is built for: platform_posix.cpp on Linux,
// platform_win32.cpp on Windows.
#pragma once

#include "platform.h"

namespace launcher {

class native_platform : public platform {
public:
  native_platform();

  path_style paths() const override;
  std::string_view line_end() const override;
  std::string expand(std::string_view text) override;
  void set_env(const std::string& name, const std::string& value) override;
  bool file_exists(const std::string& path) override;
  bool dir_exists(const std::string& path) override;
  std::optional<std::string> read_file(const std::string& path) override;
  std::string current_dir() override;
  void set_current_dir(const std::string& path) override;
  std::size_t read_input(char* buffer, std::size_t size) override;
  void write(stream to, std::string_view bytes) override;
  std::string console_text(std::string_view text) override;
  std::unique_ptr<child_process> start(const std::string& command_line, bool pipe_input) override;

protected:
  void end_process(int code) override;
};

#ifdef _WIN32
// The program's wide arguments as the launcher's UTF-8 text.
std::string to_utf8(const wchar_t* text);
#endif

}  // namespace launcher

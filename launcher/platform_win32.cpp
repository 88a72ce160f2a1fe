// The launcher's platform on Windows. Text inside the launcher is UTF-8; it becomes UTF-16 at
// every call that takes a path, a variable or a command line. The child's lines and the relayed
// input pass through as bytes, in the console's code pages as they come.
#include "native_platform.h"

#include <windows.h>

namespace launcher {

namespace {

// The first call sizes the result and the second converts into it; flags 0 leaves out
// MB_ERR_INVALID_CHARS, so ill-formed input is converted rather than reported. Empty text returns
// early, since a zero length makes the call fail.
std::wstring to_wide(std::string_view text) {
  if (text.empty()) return {};
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// The same two-call pattern; code_page selects UTF-8 or the console's code page.
std::string narrow(UINT code_page, std::wstring_view text) {
  if (text.empty()) return {};
  int size = WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

DWORD attributes(const std::string& path) {
  // Empty paths and paths with a NUL count as absent without any call, as on Linux.
  if (path.empty() || path.find('\0') != std::string::npos) return INVALID_FILE_ATTRIBUTES;
  return GetFileAttributesW(to_wide(path).c_str());
}

// A handle that was never set is null, and a failed open or a missing standard handle gives
// INVALID_HANDLE_VALUE; neither is usable.
bool usable(HANDLE handle) { return handle && handle != INVALID_HANDLE_VALUE; }

void close_handle(HANDLE& handle) {
  if (usable(handle)) CloseHandle(handle);
  handle = nullptr;
}

// A failed or zero-byte WriteFile stops the loop with the rest unwritten.
bool write_all(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD put = 0;
    if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) || put == 0)
      return false;
    bytes.remove_prefix(put);
  }
  return true;
}

// 0 only at the end: an empty write by the other side is not the end of the pipe.
std::size_t read_some(HANDLE handle, char* buffer, std::size_t size) {
  DWORD got = 0;
  // A failed ReadFile, such as a broken pipe once the child has closed its end, returns 0.
  while (ReadFile(handle, buffer, static_cast<DWORD>(size), &got, nullptr)) {
    if (got > 0) return got;
  }
  return 0;
}

// The child's end is inherited, the launcher's end is not.
bool make_pipe(HANDLE& read, HANDLE& write, bool child_reads) {
  // Both ends are created inheritable through bInheritHandle; SetHandleInformation then clears the
  // flag on the launcher's end, the write end when the child reads and the read end otherwise.
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  if (!CreatePipe(&read, &write, &inherited, 0)) return false;
  SetHandleInformation(child_reads ? write : read, HANDLE_FLAG_INHERIT, 0);
  return true;
}

class win32_child : public child_process {
public:
  win32_child(HANDLE process, HANDLE input, HANDLE output, HANDLE errors)
      : process_(process), input_(input), output_(output), errors_(errors) {}

  // Closing the process handle does not end the child, and no wait happens here.
  ~win32_child() override {
    close_handle(input_);
    close_handle(output_);
    close_handle(errors_);
    close_handle(process_);
  }

  std::size_t read(stream from, char* buffer, std::size_t size) override {
    return read_some(from == stream::out ? output_ : errors_, buffer, size);
  }

  bool write_input(std::string_view bytes) override {
    return usable(input_) && write_all(input_, bytes);
  }

  void close_input() override { close_handle(input_); }

  // A zero timeout only polls whether the process handle is signaled.
  bool exited() override { return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }

  int wait() override {
    WaitForSingleObject(process_, INFINITE);
    DWORD code = 0;
    // Exit codes above INT_MAX come out negative through the cast: 0xC0000005 becomes -1073741819.
    GetExitCodeProcess(process_, &code);
    return static_cast<int>(code);
  }

private:
  HANDLE process_, input_, output_, errors_;
};

}  // namespace

// Used for wmain's arguments, from UTF-16 to UTF-8.
std::string to_utf8(const wchar_t* text) { return narrow(CP_UTF8, text); }

native_platform::native_platform() = default;

path_style native_platform::paths() const { return {'\\', true}; }

std::string_view native_platform::line_end() const { return "\r\n"; }

std::string native_platform::expand(std::string_view text) {
  const std::wstring source = to_wide(text);
  // The buffer starts with room for the unexpanded text and its NUL. Example: %LOCALAPPDATA% is 15
  // characters, so the buffer holds 16; if the expansion is 30 characters, needed is 31, the
  // buffer grows to 31 and the second call fits.
  std::wstring expanded(source.size() + 1, L'\0');
  for (;;) {
    DWORD needed = ExpandEnvironmentStringsW(source.c_str(), expanded.data(),
                                             static_cast<DWORD>(expanded.size()));
    // A zero return is a failure, and the text comes back unchanged.
    if (needed == 0) return std::string(text);
    if (needed <= expanded.size()) {
      // needed counts the terminating NUL, hence the minus one.
      expanded.resize(needed - 1);
      return narrow(CP_UTF8, expanded);
    }
    expanded.resize(needed);
  }
}

void native_platform::set_env(const std::string& name, const std::string& value) {
  const std::wstring wide = to_wide(value);
  // A null value deletes the variable, so an empty value removes it, as on Linux; wide outlives
  // the call that uses its pointer.
  SetEnvironmentVariableW(to_wide(name).c_str(), value.empty() ? nullptr : wide.c_str());
}

bool native_platform::file_exists(const std::string& path) {
  DWORD found = attributes(path);
  // Any attributes without the directory bit count as a file.
  return found != INVALID_FILE_ATTRIBUTES && !(found & FILE_ATTRIBUTE_DIRECTORY);
}

bool native_platform::dir_exists(const std::string& path) {
  DWORD found = attributes(path);
  return found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::string> native_platform::read_file(const std::string& path) {
  HANDLE file = CreateFileW(to_wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!usable(file)) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  DWORD got = 0;
  bool ok;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr)) && got > 0) bytes.append(buffer, got);
  CloseHandle(file);
  if (!ok) return std::nullopt;
  return bytes;
}

std::string native_platform::current_dir() {
  // Called with a zero buffer, it returns the size including the NUL; the second call returns the
  // length without it, which trims that NUL.
  std::wstring path(GetCurrentDirectoryW(0, nullptr), L'\0');
  path.resize(GetCurrentDirectoryW(static_cast<DWORD>(path.size()), path.data()));
  return narrow(CP_UTF8, path);
}

void native_platform::set_current_dir(const std::string& path) {
  // A failure is ignored, as on Linux, and the child then starts in the current directory.
  SetCurrentDirectoryW(to_wide(path).c_str());
}

std::size_t native_platform::read_input(char* buffer, std::size_t size) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (!usable(input)) return 0;
  DWORD got = 0;
  // A console gives 0 bytes for Ctrl+Z, a pipe fails at its end: both end the input.
  if (!ReadFile(input, buffer, static_cast<DWORD>(size), &got, nullptr)) return 0;
  return got;
}

void native_platform::write(stream to, std::string_view bytes) {
  // The standard handle is looked up on each write; when it is not usable, nothing is written.
  HANDLE output = GetStdHandle(to == stream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (usable(output)) write_all(output, bytes);
}

std::string native_platform::console_text(std::string_view text) {
  UINT code_page = GetConsoleOutputCP();
  // When GetConsoleOutputCP returns 0, as on failure, the ANSI code page is used instead.
  return narrow(code_page ? code_page : GetACP(), to_wide(text));
}

std::unique_ptr<child_process> native_platform::start(const std::string& line, bool pipe_input) {
  HANDLE input_read = nullptr, input_write = nullptr, output_read = nullptr, output_write = nullptr,
         errors_read = nullptr, errors_write = nullptr;
  auto close_all = [&] {
    for (HANDLE* handle : {&input_read, &input_write, &output_read, &output_write, &errors_read,
                           &errors_write})
      close_handle(*handle);
  };
  if ((pipe_input && !make_pipe(input_read, input_write, true)) ||
      !make_pipe(output_read, output_write, false) || !make_pipe(errors_read, errors_write, false)) {
    close_all();
    return nullptr;
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // Without pipe_input, the child is handed the launcher's own standard input handle.
  startup.hStdInput = pipe_input ? input_read : GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output_write;
  startup.hStdError = errors_write;
  PROCESS_INFORMATION started{};
  std::wstring command = to_wide(line);
  // With bInheritHandles TRUE every inheritable handle passes to the child, so the launcher's ends
  // were made non-inheritable beforehand. CreateProcessW may write to the command line, so it gets
  // the mutable wide copy. CREATE_NO_WINDOW starts the child without a console window.
  BOOL ok = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                           nullptr, &startup, &started);
  // The child holds its own ends now; ours would keep its streams from ever ending.
  close_handle(input_read);
  close_handle(output_write);
  close_handle(errors_write);
  if (!ok) {
    close_all();
    return nullptr;
  }
  // Only the process handle is kept; the thread handle is closed at once.
  CloseHandle(started.hThread);
  return std::make_unique<win32_child>(started.hProcess, input_write, output_read, errors_read);
}

// ExitProcess ends every thread of the process without unwinding any stack.
void native_platform::end_process(int code) { ExitProcess(static_cast<UINT>(code)); }

}  // namespace launcher

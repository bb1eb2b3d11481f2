// Windows: the configuration lives in the roaming application-data folder,
// Edge and Chrome are looked for in their usual installation folders, and
// the default browser is reached through rundll32's URL handler.
#ifdef _WIN32

#include <malloc.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>

#include "platform/platform.h"

namespace plm::platform {

void returnFreeMemory() { ::_heapmin(); }

// The system backs pages as they are touched; a hint would cost more than
// it saves.
void prefaultForWrite(void*, size_t) {}

// Windows raises no signal for a write to a closed connection.
void ignoreBrokenPipes() {}

std::tm localTime(std::time_t t, long* utcOffset) {
  std::tm tm{};
  localtime_s(&tm, &t);
  if (utcOffset) {
    // Windows' tm has no offset field: read the local fields back as UTC.
    std::tm copy = tm;
    *utcOffset = static_cast<long>(_mkgmtime(&copy) - t);
  }
  return tm;
}

// The Windows heap gives large blocks back to the system when they are
// freed; nothing to set.
void configureAllocator() {}

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::wstring widen(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), w.data(), n);
  return w;
}

// Quotes one argument for CreateProcess's command line.
std::wstring quoteArg(const std::wstring& a) {
  if (!a.empty() && a.find_first_of(L" \t\"") == std::wstring::npos) return a;
  std::wstring out = L"\"";
  size_t slashes = 0;
  for (wchar_t c : a) {
    if (c == L'\\') {
      slashes++;
    } else if (c == L'"') {
      out.append(slashes * 2 + 1, L'\\');
      slashes = 0;
    } else {
      slashes = 0;
    }
    out += c;
  }
  out.append(slashes * 2, L'\\');
  out += L'"';
  return out;
}

class WinChild : public Child {
 public:
  explicit WinChild(HANDLE h) : h_(h) {}
  ~WinChild() override {
    if (h_) CloseHandle(h_);
  }
  void wait() override {
    if (h_) WaitForSingleObject(h_, INFINITE);
  }

 private:
  HANDLE h_;
};

}  // namespace

std::string configDir() { return env("APPDATA"); }

std::string tempDir() {
  std::string t = env("TMP");
  if (t.empty()) t = env("TEMP");
  if (t.empty()) t = env("USERPROFILE");
  if (t.empty()) t = "C:\\Windows";
  return t;
}

std::string homeDir() { return env("USERPROFILE"); }

std::string osName() { return "windows"; }

std::string archName() {
#if defined(_M_ARM64) || defined(__aarch64__)
  return "arm64";
#elif defined(_M_X64) || defined(__x86_64__)
  return "amd64";
#else
  return "386";
#endif
}

char pathSeparator() { return '\\'; }

namespace {

std::string driveRoot(char letter) { return std::string(1, letter) + ":\\"; }

// GetDriveTypeA tells a missing drive apart without touching the medium, so
// an empty card reader raises no "insert a disk" prompt.
bool driveExists(char letter) {
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  UINT type = GetDriveTypeA(driveRoot(letter).c_str());
  SetErrorMode(old);
  return type != DRIVE_NO_ROOT_DIR && type != DRIVE_UNKNOWN;
}

}  // namespace

std::vector<std::string> removableRoots() {
  std::vector<std::string> out;
  for (char c = 'D'; c <= 'Z'; ++c) out.push_back(driveRoot(c));
  return out;
}

// The drive roots already are the mounted volumes.
std::vector<std::string> volumeFolders() { return {}; }

std::vector<std::string> fileSystemRoots() {
  std::vector<std::string> out;
  for (char c = 'C'; c <= 'Z'; ++c)
    if (driveExists(c)) out.push_back(driveRoot(c));
  return out;
}

std::vector<std::string> browserCandidates() {
  static const char* roots[] = {"ProgramFiles(x86)", "ProgramFiles", "LocalAppData"};
  static const char* progs[] = {"Microsoft\\Edge\\Application\\msedge.exe",
                                "Google\\Chrome\\Application\\chrome.exe"};
  std::vector<std::string> out;
  for (const char* r : roots) {
    std::string root = env(r);
    if (root.empty()) continue;
    for (const char* p : progs) {
      std::string cand = root + "\\" + p;
      std::error_code ec;
      if (std::filesystem::exists(widen(cand), ec)) out.push_back(cand);
    }
  }
  return out;
}

std::vector<std::string> defaultBrowserCommand() {
  return {"rundll32", "url.dll,FileProtocolHandler"};
}

std::unique_ptr<Child> startProcess(const std::string& program,
                                    const std::vector<std::string>& args, std::string* why) {
  std::wstring cmd = quoteArg(widen(program));
  for (const auto& a : args) cmd += L" " + quoteArg(widen(a));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    if (why) *why = "exec: " + program + ": error " + std::to_string(GetLastError());
    return nullptr;
  }
  CloseHandle(pi.hThread);
  return std::make_unique<WinChild>(pi.hProcess);
}

}  // namespace plm::platform

#endif  // _WIN32

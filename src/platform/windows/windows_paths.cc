/*
 * Converts between the host's UTF-16 paths and the UTF-8 components that the rest of the program
 * keeps. Paths from the system are split and tidied by hostPathOfWindows; windowsPathText and
 * widePathOf join components again, for display and for system calls. All of it rests on wideOf
 * and narrowOf, and no state is kept between calls.
 */
#include "platform/windows/windows_paths.h"

#include <windows.h>

#include "text/cp437.h"

namespace kestramo {

namespace {

// Measures first, then converts into a buffer of that size. MB_ERR_INVALID_CHARS makes malformed
// bytes fail instead of being replaced, which is how wideOf learns that it must fall back.
bool toWide(std::string_view text, std::wstring& wide) {
  wide.clear();
  // The system call treats a length of zero as an error, so empty text is answered here.
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return false;
  wide.resize(static_cast<std::size_t>(length));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(),
                             length) == length;
}

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

std::wstring wideOf(std::string_view text) {
  std::wstring wide;
  if (toWide(text, wide)) return wide;
  std::string glyphs;
  // One bad byte puts the whole text in code page 437. ASCII bytes pass unchanged and the others
  // become UTF-8 glyphs, so the second conversion gets valid input.
  for (const unsigned char byte : text) {
    if (byte < 0x80) {
      glyphs += static_cast<char>(byte);
    } else {
      glyphs += cp437ToUtf8(byte);
    }
  }
  toWide(glyphs, wide);
  return wide;
}

std::string narrowOf(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

std::string windowsPathText(const HostPath& path) {
  std::string text;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i > 0) text += '\\';
    text += path[i];
  }
  // A drive alone is its root directory.
  if (path.size() == 1 && path[0].size() == 2 && path[0][1] == ':') text += '\\';
  return text;
}

std::wstring widePathOf(const HostPath& path) {
  std::wstring wide;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i > 0) wide += L'\\';
    wide += wideOf(path[i]);
  }
  if (path.size() == 1 && path[0].size() == 2 && path[0][1] == ':') wide += L'\\';
  return wide;
}

HostPath hostPathOfWindows(std::wstring_view path) {
  if (path.starts_with(L"\\\\?\\UNC\\")) {
    path.remove_prefix(8);
    // "\\?\UNC\server\share" becomes "\\server\share" and takes the server branch below.
    return hostPathOfWindows(L"\\\\" + std::wstring(path));
  }
  if (path.starts_with(L"\\\\?\\")) path.remove_prefix(4);
  HostPath components;
  std::size_t start = 0;
  if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
    std::size_t end = 2;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    components.push_back("\\\\" + narrowOf(path.substr(2, end - 2)));
    start = end;
  }
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    const std::wstring_view piece = path.substr(start, end - start);
    // Steps past the separator; after the last piece start exceeds the size and ends the loop.
    start = end + 1;
    if (piece.empty() || piece == L".") continue;
    if (piece == L"..") {
      // The drive or server is never removed, so "C:\.." stays "C:".
      if (components.size() > 1) components.pop_back();
      continue;
    }
    std::string component = narrowOf(piece);
    // The drive letter as the board writes it.
    if (components.empty() && component.size() == 2 && component[1] == ':' && component[0] >= 'a' &&
        component[0] <= 'z') {
      component[0] = static_cast<char>(component[0] - 'a' + 'A');
    }
    components.push_back(std::move(component));
  }
  return components;
}

DriveMap windowsDrives(unsigned long logicalDrives) {
  DriveMap drives;
  for (std::size_t i = 0; i < drives.roots.size(); ++i) {
    if ((logicalDrives >> i) & 1u) {
      drives.roots[i] = HostPath{std::string(1, static_cast<char>('A' + i)) + ":"};
    }
  }
  return drives;
}

}  // namespace kestramo

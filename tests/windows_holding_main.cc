// Holds a file open as the board does while it sends a bulletin to a caller
// (reading, letting others read, refusing writers and deletion), runs a
// command meanwhile, and ends with the command's exit status. Used by the
// end-to-end runs under Wine. --alone shares the file with nobody, as a run
// holds its bulletins' lock; --until lets it go, while the command goes on,
// once the file RELEASE exists.
//
//   kestramo_holding [--alone] [--until RELEASE] FILE PROGRAM [ARGUMENTS...]
#include <windows.h>

#include <cwchar>
#include <string>

BOOL WINAPI waitForTheCommand(DWORD) { return TRUE; }

int wmain(int argc, wchar_t** argv) {
  DWORD share = FILE_SHARE_READ;
  if (argc > 1 && std::wcscmp(argv[1], L"--alone") == 0) {
    share = 0;
    ++argv;
    --argc;
  }
  const wchar_t* release = nullptr;
  if (argc > 2 && std::wcscmp(argv[1], L"--until") == 0) {
    release = argv[2];
    argv += 2;
    argc -= 2;
  }
  if (argc < 3) {
    std::fwprintf(stderr,
                  L"usage: kestramo_holding [--alone] [--until RELEASE] FILE PROGRAM "
                  L"[ARGUMENTS...]\n");
    return 2;
  }
  HANDLE held = CreateFileW(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::fwprintf(stderr, L"kestramo_holding: cannot open %ls (error %lu)\n", argv[1],
                  GetLastError());
    return 2;
  }
  std::wstring command;
  // Quoted only where needed, so that cmd finds its /c.
  for (int i = 2; i < argc; ++i) {
    if (i > 2) command += L' ';
    const bool quoted = *argv[i] == L'\0' || std::wcschr(argv[i], L' ') != nullptr;
    if (quoted) command += L'"';
    command += argv[i];
    if (quoted) command += L'"';
  }
  SetConsoleCtrlHandler(waitForTheCommand, TRUE);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fwprintf(stderr, L"kestramo_holding: cannot start %ls (error %lu)\n", argv[2],
                  GetLastError());
    return 2;
  }
  if (release != nullptr) {
    while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT) {
      if (GetFileAttributesW(release) != INVALID_FILE_ATTRIBUTES) break;
    }
    CloseHandle(held);
    held = INVALID_HANDLE_VALUE;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  return static_cast<int>(status);
}

// Holds a file open as the board does while it sends a bulletin to a caller
// (reading, letting others read, refusing writers and deletion), runs a
// command meanwhile, and ends with the command's exit status. Used by the
// end-to-end runs under Wine.
//
//   kestramo_holding FILE PROGRAM [ARGUMENTS...]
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
  if (argc < 3) {
    std::fwprintf(stderr, L"usage: kestramo_holding [--alone] FILE PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  HANDLE held = CreateFileW(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (held == INVALID_HANDLE_VALUE) {
    std::fwprintf(stderr, L"kestramo_holding: cannot open %ls (error %lu)\n", argv[1],
                  GetLastError());
    return 2;
  }
  std::wstring command;
  for (int i = 2; i < argc; ++i) {
    if (i > 2) command += L' ';
    command += L'"';
    command += argv[i];
    command += L'"';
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
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(held);
  return static_cast<int>(status);
}

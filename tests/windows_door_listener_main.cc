// A Windows board's listener for one call, for the door's runs under Wine:
// it listens on a port of 127.0.0.1 the system chooses and writes its
// number to PORT-FILE, accepts one connection, makes the accepted SOCKET
// inheritable, writes DROP-FILE as DOOR32.SYS (comm type 2, the SOCKET's
// value on line 2), starts COMMAND with the handles inherited and returns
// the door's exit status (100 and up for the listener's own failures).
//
//   kestramo_door_listener PORT-FILE DROP-FILE COMMAND
//
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <cstdio>
#include <string>

namespace {

int failed(const char* step) {
  std::fprintf(stderr, "kestramo_door_listener: %s failed (%lu, %d)\n", step, GetLastError(),
               WSAGetLastError());
  return 100;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: kestramo_door_listener PORT-FILE DROP-FILE COMMAND\n");
    return 101;
  }
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return failed("WSAStartup");
  // WSASocket without WSA_FLAG_NO_HANDLE_INHERIT, as a board's listener
  // that passes sockets to its doors makes them.
  SOCKET listener = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
  if (listener == INVALID_SOCKET) return failed("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  int size = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return failed("listen");
  }
  FILE* port = _wfopen(argv[1], L"wb");
  if (port == nullptr) return failed("the port file");
  std::fprintf(port, "%u\n", static_cast<unsigned>(ntohs(address.sin_port)));
  std::fclose(port);

  SOCKET caller = accept(listener, nullptr, nullptr);
  if (caller == INVALID_SOCKET) return failed("accept");
  closesocket(listener);
  if (!SetHandleInformation(reinterpret_cast<HANDLE>(caller), HANDLE_FLAG_INHERIT,
                            HANDLE_FLAG_INHERIT)) {
    return failed("SetHandleInformation");
  }
  FILE* drop = _wfopen(argv[2], L"wb");
  if (drop == nullptr) return failed("the drop file");
  std::fprintf(drop, "2\r\n%llu\r\n0\r\n", static_cast<unsigned long long>(caller));
  std::fprintf(drop, "Night Owl Board\r\n7\r\nRay Holt\r\nRay\r\n100\r\n60\r\n1\r\n1\r\n");
  std::fclose(drop);

  std::wstring command = argv[3];
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return failed("CreateProcess");
  }
  // The listener keeps its own handle until the door ends, so that the
  // connection is the door's alone to end.
  WaitForSingleObject(process.hProcess, INFINITE);
  closesocket(caller);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  WSACleanup();
  return static_cast<int>(status);
}

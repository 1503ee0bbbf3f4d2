// Probe of the SDL screen window, run by xvfb_test.sh under a virtual X
// display. It boots the real device in a folder of its own, opens the window
// with a replay of window events, and shows one full-screen window whose
// colour flips at every short tap. It prints one line per thing it saw, for
// the script to check:
//   down X Y | up X Y HELD_MS | key VK | char CODE   the input that arrived
//   flip N                                            the colour after a tap
//   posted                                            a message from another thread
//   ticks N                                           timer ticks before closing
//   closed                                            WM_QUIT from the window
// Usage: sdl_probe DEVICE_ROOT REPLAY_FILE ZOOM
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ce/device.h"
#include "ce/gdi.h"
#include "ce/sdl_screen.h"
#include "ce/files.h"
#include "ce/thread.h"
#include "ce/time.h"
#include "ce/ui_host.h"
#include "ce/user.h"

namespace {

constexpr UINT kFromWorker = WM_USER + 7;
HWND g_window = 0;
int g_flips = 0;
int g_ticks = 0;
DWORD g_downAt = 0;

DWORD PostFromWorker(void*) {
  Sleep(300);
  PostMessageW(g_window, kFromWorker, 0, 0);
  return 0;
}

LRESULT ProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT rc;
      GetClientRect(hwnd, &rc);
      HBRUSH brush = CreateSolidBrush(g_flips % 2 ? RGB(0, 0, 255) : RGB(255, 255, 0));
      FillRect(dc, &rc, brush);
      DeleteObject(brush);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      g_downAt = GetTickCount();
      std::printf("down %d %d\n", GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONUP: {
      DWORD held = GetTickCount() - g_downAt;
      std::printf("up %d %d %u\n", GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), unsigned(held));
      if (held < 500) {
        ++g_flips;
        std::printf("flip %d\n", g_flips);
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    }
    case WM_KEYDOWN:
      std::printf("key %u\n", unsigned(wParam));
      return 0;
    case WM_CHAR:
      std::printf("char %u\n", unsigned(wParam));
      return 0;
    case WM_TIMER:
      ++g_ticks;
      return 0;
    case kFromWorker:
      std::printf("posted\n");
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: sdl_probe DEVICE_ROOT REPLAY_FILE ZOOM\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string error;
  ce::device::Options device;
  device.kind = ce::device::Kind::Real;
  device.root = argv[1];
  if (!ce::device::Boot(device, &error)) {
    std::fprintf(stderr, "sdl_probe: %s\n", error.c_str());
    return 1;
  }
  ce::sdl::ScreenOptions screen;
  screen.zoom = std::atoi(argv[3]);
  screen.replayPath = argv[2];
  if (!ce::sdl::OpenScreen(screen, &error)) {
    std::fprintf(stderr, "sdl_probe: %s\n", error.c_str());
    return 1;
  }
  WNDCLASSW wc{};
  wc.lpfnWndProc = ProbeProc;
  wc.lpszClassName = u"SdlProbe";
  RegisterClassW(&wc);
  g_window = CreateWindowExW(0, u"SdlProbe", u"probe", WS_VISIBLE, 0, 0, ce::sim::ScreenWidth(),
                             ce::sim::ScreenHeight(), 0, 0, 0, nullptr);
  SetTimer(g_window, 1, 100, nullptr);
  HANDLE worker = CreateThread(nullptr, 0, PostFromWorker, nullptr, 0, nullptr);
  MSG msg;
  while (GetMessageW(&msg, 0, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  std::printf("ticks %d\n", g_ticks);
  std::printf("closed %d\n", ce::sdl::ScreenClosed() ? 1 : 0);
  std::string failures = ce::sdl::ReplayFailures();
  WaitForSingleObject(worker, INFINITE);
  CloseHandle(worker);
  DestroyWindow(g_window);
  ce::sdl::CloseScreen();
  ce::device::Shutdown();
  if (!failures.empty()) {
    std::fprintf(stderr, "sdl_probe: %s", failures.c_str());
    return 1;
  }
  return 0;
}

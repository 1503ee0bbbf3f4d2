// Message routing of the controls that keep their state object in window
// word 0: a table of (message, handler) pairs and the window procedure's
// look-up in it, plus the handlers that are the same for all of them.
#pragma once

#include <cstddef>

#include "user/dialog_internal.h"

namespace ce::user {

template <typename State>
struct ControlRoute {
  UINT msg;
  LRESULT (*handler)(HWND, State*, UINT, WPARAM, LPARAM);
};

template <typename State>
State* ControlStateOf(HWND hwnd) {
  return reinterpret_cast<State*>(GetWindowLongPtrW(hwnd, 0));
}

// Hands msg to its handler in routes with the window's state. Messages
// without a route, and every message before WM_NCCREATE has made the
// state, go to DefWindowProcW.
template <typename State, std::size_t N>
LRESULT RouteControlMessage(const ControlRoute<State> (&routes)[N], HWND hwnd, UINT msg, WPARAM wParam,
                            LPARAM lParam) {
  State* st = ControlStateOf<State>(hwnd);
  if (!st && msg != WM_NCCREATE) return DefWindowProcW(hwnd, msg, wParam, lParam);
  for (const auto& route : routes)
    if (route.msg == msg) return route.handler(hwnd, st, msg, wParam, lParam);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// WM_NCDESTROY: frees the state and clears the window word.
template <typename State>
LRESULT FreeControlState(HWND hwnd, State* st, UINT, WPARAM, LPARAM) {
  delete st;
  SetWindowLongPtrW(hwnd, 0, 0);
  return 0;
}

// WM_GETFONT: the font the control draws with (State::font).
template <typename State>
LRESULT FontOfControl(HWND, State* st, UINT, WPARAM, LPARAM) {
  return LRESULT(st->font);
}

// WM_ERASEBKGND: nothing to erase, WM_PAINT draws the whole face.
template <typename State>
LRESULT EraseNothing(HWND, State*, UINT, WPARAM, LPARAM) {
  return 1;
}

// WM_ENABLE for a control that only looks different when disabled.
template <typename State>
LRESULT RepaintOnEnable(HWND hwnd, State*, UINT, WPARAM, LPARAM) {
  InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

}  // namespace ce::user

// Formatted text on UTF-16 strings, with the platform's printf semantics:
// flags "-", "0", "+", " ", "#"; width and precision (also "*"); length
// modifiers h, l, ll, I64; conversions d i u x X o c s (WCHAR text) S (char
// text) f e g p %. Floating-point output is rounded exactly as the C
// library's printf rounds it.
#pragma once

#include <cstdarg>

#include "ce/types.h"

// Writes at most count characters including the terminator; the output is
// always terminated when count > 0. Returns the length of the full result
// (as snprintf does), so a result >= count means it was cut.
int _vsnwprintf(WCHAR* buffer, size_t count, LPCWSTR format, va_list args);
int _snwprintf(WCHAR* buffer, size_t count, LPCWSTR format, ...);
// As on the phone: the buffer is assumed to hold 1024 characters.
int wsprintfW(WCHAR* buffer, LPCWSTR format, ...);

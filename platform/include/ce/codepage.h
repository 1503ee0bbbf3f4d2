// Conversion between UTF-16 and the device's ANSI code page (Windows-1252).
#pragma once

#include "ce/types.h"

#define CP_ACP 0
#define CP_UTF8 65001

// With cbMultiByte 0, answers the bytes needed. cchWideChar -1 means the
// text is terminated and the terminator is converted too. A character the
// code page lacks becomes lpDefaultChar (or "?"), and *lpUsedDefaultChar is
// set. Returns 0 (ERROR_INSUFFICIENT_BUFFER) when the output does not fit.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        char* lpMultiByteStr, int cbMultiByte, const char* lpDefaultChar,
                        BOOL* lpUsedDefaultChar);
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, const char* lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);

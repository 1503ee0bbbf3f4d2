// Drawing: device contexts, bitmaps, brushes, pens, fonts and text, icons and
// block transfers, with the Windows names and documented meanings. Every
// object made here is counted until it is deleted (ce/gdi_debug.h), so a
// test can prove that an operation left nothing behind.
#pragma once

#include "ce/types.h"

typedef HANDLE HPEN;

// ---- Colours ---------------------------------------------------------------
// COLORREF is 0x00BBGGRR.
#define RGB(r, g, b) \
  ((COLORREF)(((DWORD)(BYTE)(r)) | ((DWORD)(BYTE)(g) << 8) | ((DWORD)(BYTE)(b) << 16)))
#define GetRValue(c) ((BYTE)((c) & 0xFF))
#define GetGValue(c) ((BYTE)(((c) >> 8) & 0xFF))
#define GetBValue(c) ((BYTE)(((c) >> 16) & 0xFF))
#define CLR_INVALID 0xFFFFFFFFu

// ---- Resource names (shared with the resource calls) -----------------------
#ifndef MAKEINTRESOURCEW
#define MAKEINTRESOURCEW(i) ((LPCWSTR)(uintptr_t)(WORD)(i))
#endif
#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCE(i) MAKEINTRESOURCEW(i)
#endif
#ifndef IS_INTRESOURCE
#define IS_INTRESOURCE(p) ((((uintptr_t)(p)) >> 16) == 0)
#endif
#ifndef RT_GROUP_ICON
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#endif

// ---- Stock objects ---------------------------------------------------------
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
HGDIOBJ GetStockObject(int i);

// ---- Device contexts -------------------------------------------------------
// A memory DC starts with a 1x1 stock bitmap selected; select a bitmap made by
// CreateCompatibleBitmap to draw into it. Its drawing calls are logged under
// the window that owns `hdc` (the DC it is compatible with).
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
// Returns the object of the same kind that was selected before, or 0 when
// the object or the DC is not valid, or a bitmap is selected into anything
// but a memory DC, or the bitmap is selected into another DC already.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
// Deleting a stock object does nothing and succeeds. A bitmap that is
// selected into a DC cannot be deleted (FALSE); a brush, pen or font that is
// selected is marked and deleted when it is deselected or its DC goes.
BOOL DeleteObject(HGDIOBJ h);

#define TRANSPARENT 1
#define OPAQUE 2
int SetBkMode(HDC hdc, int mode);        // previous mode, 0 on failure
int GetBkMode(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);    // previous, CLR_INVALID on failure
COLORREF GetBkColor(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color);  // previous, CLR_INVALID on failure
COLORREF GetTextColor(HDC hdc);

#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define LOGPIXELSX 88
#define LOGPIXELSY 90
int GetDeviceCaps(HDC hdc, int index);

// ---- Bitmaps, brushes, pens ------------------------------------------------
// 32 bits per pixel whatever the DC; starts black. 0 x 0 gives a 1 x 1 bitmap.
HBITMAP CreateCompatibleBitmap(HDC hdc, int cx, int cy);
HBRUSH CreateSolidBrush(COLORREF color);

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5
// Dashed and dotted pens draw solid lines.
HPEN CreatePen(int style, int width, COLORREF color);

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  void* bmBits;  // always null: the pixels are not exposed
};
#define BS_SOLID 0
#define BS_NULL 1
struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG lbHatch;
};
struct LOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
};

// ---- Fonts -----------------------------------------------------------------
#define LF_FACESIZE 32
#define FW_NORMAL 400
#define FW_BOLD 700
struct LOGFONTW {
  LONG lfHeight;   // > 0: cell height in pixels; < 0: character height; 0: default
  LONG lfWidth;    // ignored: glyphs keep their proportions
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;   // 600 and above draws the bold face
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTW) == 92);

HFONT CreateFontIndirectW(const LOGFONTW* lf);
// Font: LOGFONTW; bitmap: BITMAP; brush: LOGBRUSH; pen: LOGPEN. Copies at
// most cb bytes and returns how many; with pv null returns the size needed.
int GetObjectW(HGDIOBJ h, int cb, void* pv);

struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm);

// ---- Text ------------------------------------------------------------------
// Width of the text in the DC's font and the font's cell height.
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size);

#define DT_TOP 0x0
#define DT_LEFT 0x0
#define DT_CENTER 0x1
#define DT_RIGHT 0x2
#define DT_VCENTER 0x4
#define DT_BOTTOM 0x8
#define DT_WORDBREAK 0x10
#define DT_SINGLELINE 0x20
#define DT_NOCLIP 0x100
#define DT_CALCRECT 0x400
#define DT_NOPREFIX 0x800
#define DT_END_ELLIPSIS 0x8000
// count -1: up to the terminator. Returns the height of the text (with
// DT_VCENTER or DT_BOTTOM on a single line: the offset from rect's top to the
// text's bottom), 0 on failure. DT_VCENTER and DT_BOTTOM act only with
// DT_SINGLELINE; without DT_WORDBREAK lines break only at CR, LF or CR LF;
// "&x" underlines x and "&&" shows "&" unless DT_NOPREFIX.
int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format);

#define ETO_OPAQUE 0x2
#define ETO_CLIPPED 0x4
// Draws one line with its cell's top-left at (x, y). `dx` (per-character
// advances) is optional.
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect,
                 LPCWSTR text, UINT count, const INT* dx);
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count);

// ---- Shapes and pixels -----------------------------------------------------
// Right and bottom edges are exclusive, as everywhere here.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
// Outline with the current pen, inside filled with the current brush.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous);
// Draws from the current position up to, not including, (x, y).
BOOL LineTo(HDC hdc, int x, int y);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);  // CLR_INVALID outside the clip

#define SRCCOPY 0x00CC0020u
#define PATCOPY 0x00F00021u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
BOOL BitBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop);

// ---- Icons -----------------------------------------------------------------
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x0
#define LR_DEFAULTSIZE 0x40
// An icon resource (type RT_GROUP_ICON) holds one or more images; the image
// closest to cx x cy is taken and scaled (nearest neighbour) when its size
// differs. cx or cy 0: the image's own size. Null when the resource is
// missing or malformed.
HANDLE LoadImageW(HINSTANCE hinst, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
// Makes an icon from the bytes of an icon resource (the format the resource
// compiler emits: "NVIC", image count, then per image width, height and
// width*height pixels 0xAARRGGBB, all little-endian 32-bit).
HICON CreateIconFromResourceEx(const BYTE* data, DWORD size, BOOL icon, DWORD version,
                               int cx, int cy, UINT flags);
BOOL DestroyIcon(HICON icon);

#define DI_MASK 0x1
#define DI_IMAGE 0x2
#define DI_NORMAL 0x3
// cx or cy 0: the icon's own size. With DI_NORMAL the icon's alpha is kept:
// transparent pixels leave what is under them.
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT step,
                HBRUSH flickerFree, UINT flags);

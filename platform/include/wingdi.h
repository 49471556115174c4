// GDI: device contexts, bitmaps, brushes, pens, regions, blits, shapes, fonts and text.
// Pixels are 32-bit 0x00RRGGBB in memory (B, G, R, A bytes); COLORREF is 0x00BBGGRR.
// FillRect, InvertRect and DrawText belong to the window manager's header on the handset; they are
// declared here, beside the rest of the drawing calls, and implemented by GDI.
#pragma once

#include "windef.h"

// ---- Bitmaps and DIBs ------------------------------------------------------------------------------

struct BITMAP
{
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    // Bytes from one row to the next, padding included. Step through rows with this, not with
    // bmWidth times the pixel size.
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};
typedef BITMAP* PBITMAP;
typedef BITMAP* LPBITMAP;

// The bytes follow the order of pixels in memory, so on a little-endian machine an entry read as a
// DWORD is 0x00RRGGBB. A COLORREF has red and blue the other way round and must be converted, not
// cast.
struct RGBQUAD
{
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
typedef RGBQUAD* LPRGBQUAD;

struct BITMAPINFOHEADER
{
    // Set to sizeof(BITMAPINFOHEADER), 40 bytes, before use; it is also the offset from the header
    // to the colour table.
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; // positive: rows run bottom-up; negative: top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
typedef BITMAPINFOHEADER* PBITMAPINFOHEADER;
typedef BITMAPINFOHEADER* LPBITMAPINFOHEADER;

// sizeof covers a single colour, so a larger table needs its own allocation: 256 entries take 40 +
// 256 * 4 = 1064 bytes. Declaring a plain BITMAPINFO and writing past bmiColors[0] overruns it.
struct BITMAPINFO
{
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1]; // biClrUsed entries (or 1 << biBitCount when 0) follow the header
};
typedef BITMAPINFO* PBITMAPINFO;
typedef BITMAPINFO* LPBITMAPINFO;

// Starts with a BITMAP, so code that knows only that struct can ask GetObject for the shorter size
// and still read the dimensions and the bits pointer.
struct DIBSECTION
{
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};

#define BI_RGB 0
// Three DWORD masks, for red, green and blue, stand where the colour table would begin.
#define BI_BITFIELDS 3
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

// ---- Colours, brushes, pens ------------------------------------------------------------------------

#define CLR_INVALID 0xFFFFFFFFu

struct LOGBRUSH
{
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
};

struct LOGPEN
{
    UINT lopnStyle;
    // Only x holds the width; y is not used.
    POINT lopnWidth;
    COLORREF lopnColor;
};

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL

#define PS_SOLID 0
#define PS_DASH 1
#define PS_NULL 5

// Stock objects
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
#define DEFAULT_GUI_FONT 17

// Object types (GetObjectType)
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10

// ---- Raster operations -----------------------------------------------------------------------------

#define SRCCOPY 0x00CC0020u
// Bits 16 to 23 of a raster code are the truth table of the operation, found by applying it to
// pattern 0xF0, source 0xCC and destination 0xAA. Here source OR destination gives 0xCC | 0xAA =
// 0xEE; SRCAND gives 0x88 and SRCINVERT 0x66.
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
#define PATPAINT 0x00FB0A09u
// XOR with the pattern: drawing the same area twice with the same brush restores what was there.
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
// MaskBlt: fore applies where the mask bit is 1, back where it is 0.
#define MAKEROP4(fore, back) ((DWORD)((((back) << 8) & 0xFF000000u) | (fore)))

// Background modes
#define TRANSPARENT 1
#define OPAQUE 2

// Stretch modes
#define BLACKONWHITE 1
#define WHITEONBLACK 2
// Drops the surplus rows and columns when shrinking. The two modes above combine them with AND or
// OR instead, which suits monochrome images and distorts colours.
#define COLORONCOLOR 3
#define HALFTONE 4
#define BILINEAR 5
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

// ---- Alpha and gradients ---------------------------------------------------------------------------

struct BLENDFUNCTION
{
    BYTE BlendOp;
    BYTE BlendFlags;
    // Scales the whole source, on top of any per-pixel alpha: 255 leaves it as it is, 0 makes it
    // invisible.
    BYTE SourceConstantAlpha;
    // With AC_SRC_ALPHA the source's colour channels must already be multiplied by their alpha:
    // half-transparent pure red is 0x80800000, not 0x80FF0000.
    BYTE AlphaFormat;
};
typedef BLENDFUNCTION* PBLENDFUNCTION;

#define AC_SRC_OVER 0x00
#define AC_SRC_ALPHA 0x01

// An 8-bit channel is shifted left by 8 to fit: 0x80 becomes 0x8000. Stored unshifted, it would be
// almost black.
typedef USHORT COLOR16;

struct TRIVERTEX
{
    LONG x;
    LONG y;
    COLOR16 Red; // colour channels in 8.8 fixed point: 0xFF00 is full intensity
    COLOR16 Green;
    COLOR16 Blue;
    COLOR16 Alpha;
};
typedef TRIVERTEX* PTRIVERTEX;

struct GRADIENT_RECT
{
    // An index into the vertex array given to GradientFill, not a coordinate; LowerRight is one
    // too.
    ULONG UpperLeft;
    ULONG LowerRight;
};
typedef GRADIENT_RECT* PGRADIENT_RECT;

#define GRADIENT_FILL_RECT_H 0x00000000u
#define GRADIENT_FILL_RECT_V 0x00000001u

// ---- Regions and clipping --------------------------------------------------------------------------

#define ERROR 0
#define NULLREGION 1
// The region and clip calls that return int report one of these kinds, so an empty result
// (NULLREGION, 1) is nonzero and must be told apart from ERROR by value.
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR

#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
// The first source minus the second, so the order of the sources matters here, unlike for AND, OR
// and XOR.
#define RGN_DIFF 4
#define RGN_COPY 5

// ---- Device capabilities ---------------------------------------------------------------------------

#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define LOGPIXELSX 88
// Pixels per inch, used to turn point sizes into font heights: 9 points at 96 is 9 * 96 / 72 = 12
// pixels, passed as an lfHeight of -12.
#define LOGPIXELSY 90
#define RASTERCAPS 38
// A value that TECHNOLOGY can return, not a DrawText format, though it shares the prefix and has
// the same value as DT_CENTER.
#define DT_RASDISPLAY 1
#define RC_BITBLT 1
#define RC_STRETCHBLT 0x0800
#define RC_STRETCHDIB 0x2000

// ---- Fonts -----------------------------------------------------------------------------------------

#define LF_FACESIZE 32

struct LOGFONTW
{
    LONG lfHeight; // negative: character height in pixels; positive: cell height; 0: default size
    LONG lfWidth;
    LONG lfEscapement; // tenths of a degree, counter-clockwise
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    // The terminator counts, so a name has at most 31 units.
    WCHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTW LOGFONT;
typedef LOGFONTW* PLOGFONTW;
typedef LOGFONTW* LPLOGFONTW;
typedef LOGFONTW* LPLOGFONT;

struct TEXTMETRICW
{
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    // Part of tmHeight already: tmHeight less this is the character height that a negative
    // lfHeight asks for. The external leading is outside tmHeight and is added between lines.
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
typedef TEXTMETRICW TEXTMETRIC;
typedef TEXTMETRICW* LPTEXTMETRICW;
typedef TEXTMETRICW* LPTEXTMETRIC;

struct ABC
{
    // A and C are the blank space either side of the glyph and go negative where it overhangs; the
    // advance is A + B + C. Cast the unsigned abcB to int before comparing such a sum, or a
    // negative one turns huge.
    int abcA;
    UINT abcB;
    int abcC;
};
typedef ABC* LPABC;

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define GB2312_CHARSET 134

#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0

#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define CLEARTYPE_COMPAT_QUALITY 6

#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_SWISS 0x20

// Text alignment (SetTextAlign)
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// Contains the bit of TA_RIGHT, just as TA_BASELINE contains that of TA_BOTTOM. Mask with the
// widest value and compare: (align & TA_CENTER) == TA_RIGHT, not align & TA_RIGHT.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define GDI_ERROR 0xFFFFFFFFu

// ExtTextOut options
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

// DrawText formats
#ifndef DT_TOP
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// This and DT_BOTTOM take effect only together with DT_SINGLELINE.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
// Measures without drawing: the rectangle passed in is resized to fit the text, so pass a copy if
// the original is still needed.
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
// Writes the shortened text back through the pointer that DrawText declares const. The buffer must
// then be writable, with room for four more characters, and not a literal.
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_HIDEPREFIX 0x00100000
#endif

// ---- Device contexts -------------------------------------------------------------------------------

HDC WINAPI CreateCompatibleDC(HDC hdc);
// Only u"DISPLAY" (a DC of the whole screen) is known; other drivers fail.
HDC WINAPI CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* initData);
#define CreateDC CreateDCW
// Select the original objects back first: a bitmap or brush still selected into a DC can't be
// deleted properly.
BOOL WINAPI DeleteDC(HDC hdc);
int WINAPI GetDeviceCaps(HDC hdc, int index);
int WINAPI SaveDC(HDC hdc);
// A positive value is one that SaveDC returned; a negative one counts back, -1 being the latest
// save. States saved after the restored one are discarded.
BOOL WINAPI RestoreDC(HDC hdc, int savedDC);
BOOL WINAPI SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT oldOrg);
BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT org);
BOOL WINAPI OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT oldOrg);

// Returns the object it replaces, to be kept and selected back later. For a region the result is
// instead one of the region kinds, not a handle.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ obj);
HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type);
HGDIOBJ WINAPI GetStockObject(int index);
BOOL WINAPI DeleteObject(HGDIOBJ obj);
int WINAPI GetObjectW(HGDIOBJ obj, int size, LPVOID out);
#define GetObject GetObjectW
DWORD WINAPI GetObjectType(HGDIOBJ obj);

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
COLORREF WINAPI GetTextColor(HDC hdc);
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
COLORREF WINAPI GetBkColor(HDC hdc);
int WINAPI SetBkMode(HDC hdc, int mode);
int WINAPI GetBkMode(HDC hdc);
int WINAPI SetStretchBltMode(HDC hdc, int mode);
int WINAPI GetStretchBltMode(HDC hdc);
UINT WINAPI SetTextAlign(HDC hdc, UINT align);
UINT WINAPI GetTextAlign(HDC hdc);

// ---- Bitmaps ---------------------------------------------------------------------------------------

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height);
// Rows of bits are top-down and padded to 16 bits, as for device-dependent bitmaps.
HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// The pixels stored through bits belong to the bitmap and go with it at DeleteObject when no
// section was passed. Rows are padded to 32 bits: 3 pixels of 24 bits are 9 bytes, stored as 12,
// where CreateBitmap expects 10.
HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                DWORD offset);
UINT WINAPI SetDIBColorTable(HDC hdc, UINT start, UINT count, const RGBQUAD* colors);
UINT WINAPI GetDIBColorTable(HDC hdc, UINT start, UINT count, RGBQUAD* colors);

// ---- Brushes and pens ------------------------------------------------------------------------------

HBRUSH WINAPI CreateSolidBrush(COLORREF color);
HPEN WINAPI CreatePen(int style, int width, COLORREF color);

// ---- Regions and clipping --------------------------------------------------------------------------

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom);
HRGN WINAPI CreateRectRgnIndirect(const RECT* rc);
// dest must already be a valid region, such as an empty one from CreateRectRgn; its old contents
// are replaced. It may also be one of the sources.
int WINAPI CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
int WINAPI GetRgnBox(HRGN rgn, LPRECT rc);
int WINAPI OffsetRgn(HRGN rgn, int dx, int dy);
BOOL WINAPI PtInRegion(HRGN rgn, int x, int y);
// The DC takes a copy, so the caller still owns rgn and deletes it. A null region removes the
// clipping.
int WINAPI SelectClipRgn(HDC hdc, HRGN rgn);
// Can only narrow the current clip. To widen it again, put SaveDC before and RestoreDC after.
int WINAPI IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int WINAPI ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int WINAPI GetClipBox(HDC hdc, LPRECT rc);

// ---- Blits -----------------------------------------------------------------------------------------

BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL WINAPI StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                       int widthSrc, int heightSrc, DWORD rop);
BOOL WINAPI PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
// rop4 packs two raster codes: MAKEROP4(SRCCOPY, PATCOPY) is 0xF0CC0020, which copies the source
// where the mask is 1 and paints the brush where it is 0.
BOOL WINAPI MaskBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, HBITMAP mask,
                    int xMask, int yMask, DWORD rop4);
BOOL WINAPI AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                       int widthSrc, int heightSrc, BLENDFUNCTION blend);
// Source pixels of the colour key are left out.
BOOL WINAPI TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                           int widthSrc, int heightSrc, UINT colorKey);
#define TransparentImage TransparentBlt
// For the two rectangle modes mesh points to GRADIENT_RECT entries, and numMesh counts those
// entries, not bytes.
BOOL WINAPI GradientFill(HDC hdc, TRIVERTEX* vertices, ULONG numVertices, void* mesh, ULONG numMesh,
                         ULONG mode);
int WINAPI StretchDIBits(HDC hdc, int x, int y, int width, int height, int xSrc, int ySrc, int widthSrc,
                         int heightSrc, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
int WINAPI SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int xSrc, int ySrc,
                             UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
                             UINT usage);
COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);

// ---- Filled shapes and lines -----------------------------------------------------------------------

int WINAPI FillRect(HDC hdc, const RECT* rc, HBRUSH brush);
int WINAPI FrameRect(HDC hdc, const RECT* rc, HBRUSH brush);
BOOL WINAPI InvertRect(HDC hdc, const RECT* rc);
BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT oldPos);
// Stops short of the end point, which is not drawn, then makes it the current position; joined
// segments therefore don't paint a shared corner twice.
BOOL WINAPI LineTo(HDC hdc, int x, int y);
BOOL WINAPI Polyline(HDC hdc, const POINT* points, int count);
BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
// width and height are those of the corner's whole ellipse: 10 gives a radius of 5.
BOOL WINAPI RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL WINAPI Polygon(HDC hdc, const POINT* points, int count);

// ---- Fonts and text --------------------------------------------------------------------------------

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lf);
#define CreateFontIndirect CreateFontIndirectW
BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCWSTR text, UINT count,
                        const int* dx);
#define ExtTextOut ExtTextOutW
int WINAPI DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rc, UINT format);
#define DrawText DrawTextW
BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size);
#define GetTextExtentPoint32 GetTextExtentPoint32W
#define GetTextExtentPointW GetTextExtentPoint32W
#define GetTextExtentPoint GetTextExtentPoint32W
// dx receives running totals, not single widths, and needs room for count entries. With advances
// of 5, 7 and 6 and a maxExtent of 13, the totals 5 and 12 fit, so fit is 2; size still measures
// the whole string.
BOOL WINAPI GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT dx,
                                  LPSIZE size);
#define GetTextExtentExPoint GetTextExtentExPointW
// last is included, so abc needs last - first + 1 entries: 26 for 'A' to 'Z'.
BOOL WINAPI GetCharABCWidthsW(HDC hdc, UINT first, UINT last, LPABC abc);
#define GetCharABCWidths GetCharABCWidthsW
BOOL WINAPI GetCharWidth32W(HDC hdc, UINT first, UINT last, LPINT widths);
#define GetCharWidth32 GetCharWidth32W
#define GetCharWidth GetCharWidth32W
BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW tm);
#define GetTextMetrics GetTextMetricsW
int WINAPI GetTextFaceW(HDC hdc, int count, LPWSTR face);
#define GetTextFace GetTextFaceW

// GDI of the Win32 stand-in, as far as the preview needs it: bitmaps decoded from BMP resources,
// memory and window device contexts, BitBlt onto an X11 window, painting bracket and stock brushes.
#include <windows.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "win32_window_internal.h"

namespace win32 {
namespace {

// ---- State ----

struct GdiBitmap {
  // Pixel (x, y) is at y * width + x, and pixels holds exactly width * height entries.
  // DecodeBitmap makes both dimensions positive.
  int width;
  int height;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
};

// The bitmap is borrowed from GdiState: it is null until SelectObject sets it, and DeleteObject
// clears it again.
struct GdiDc {
  HWND window;  // NULL for a memory DC
  GdiBitmap* bitmap;
};

// Owns all bitmaps and device contexts. Handles are the addresses of these heap objects, so the
// vectors may grow or shrink without changing a handle still in use.
struct GdiState {
  std::vector<std::unique_ptr<GdiBitmap>> bitmaps;
  std::vector<std::unique_ptr<GdiDc>> dcs;
};

GdiState& Gdi() {
  static GdiState state;
  return state;
}

// Compares addresses with the live list before anything is dereferenced, so a deleted handle or
// one of another kind yields null. FindDc does the same for device contexts.
GdiBitmap* FindBitmap(HGDIOBJ object) {
  for (auto& b : Gdi().bitmaps) {
    if (b.get() == object) return b.get();
  }
  return nullptr;
}

GdiDc* FindDc(HDC dc) {
  for (auto& d : Gdi().dcs) {
    if (reinterpret_cast<HDC>(d.get()) == dc) return d.get();
  }
  return nullptr;
}

HDC NewDc(HWND window) {
  Gdi().dcs.push_back(std::make_unique<GdiDc>(GdiDc{window, nullptr}));
  return reinterpret_cast<HDC>(Gdi().dcs.back().get());
}

// Destroys the context only; a bitmap selected into it stays in the list until DeleteObject.
void FreeDc(HDC dc) {
  std::erase_if(Gdi().dcs, [dc](const std::unique_ptr<GdiDc>& d) { return reinterpret_cast<HDC>(d.get()) == dc; });
}

// Goes from the last byte down to the first, so 28 00 00 00 in hexadecimal reads as 40. The caller
// checks the bounds, and more than four bytes would overflow the result.
uint32_t ReadLe(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

// Decodes an uncompressed BMP (8-bit palettised, 24- or 32-bit), with or without its file
// header (bitmap resources drop it); NULL for anything malformed.
HBITMAP DecodeBitmap(const void* data, size_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (bytes == nullptr) return nullptr;
  size_t base = 0;
  // The file header takes 14 bytes. Without its "BM" mark the info header is expected at offset 0.
  if (size >= 14 && bytes[0] == 'B' && bytes[1] == 'M') base = 14;
  // Covers the fixed 40-byte info header, so the field reads below stay inside the data.
  if (size < base + 40) return nullptr;
  const uint8_t* info = bytes + base;
  uint32_t headerSize = ReadLe(info, 4);
  int32_t width = static_cast<int32_t>(ReadLe(info + 4, 4));
  int32_t height = static_cast<int32_t>(ReadLe(info + 8, 4));
  int bitCount = static_cast<int>(ReadLe(info + 14, 2));
  uint32_t compression = ReadLe(info + 16, 4);
  uint32_t colours = ReadLe(info + 32, 4);
  // The size limits also protect the arithmetic below: the largest image is 16384 * 4 * 16384
  // bytes, or 1 GiB, and a height of at least -16384 can be negated without overflow.
  if (headerSize < 40 || headerSize > size - base || width <= 0 || height == 0 ||
      width > 16384 || height > 16384 || height < -16384 || compression != BI_RGB ||
      (bitCount != 8 && bitCount != 24 && bitCount != 32)) {
    return nullptr;
  }
  bool topDown = height < 0;
  int rows = topDown ? -height : height;
  size_t palette = base + headerSize;
  // For 8-bit images a colour count of 0 means the full 256 entries. Deeper images count no
  // palette, whatever the header says.
  size_t paletteEntries = bitCount == 8 ? (colours == 0 ? 256 : colours) : 0;
  if (paletteEntries > 256 || palette + paletteEntries * 4 > size) return nullptr;
  // Rows are padded to four bytes: 5 pixels at 24 bits take 15 bytes, and (15 + 3) & ~3 gives 16.
  size_t stride = (static_cast<size_t>(width) * bitCount / 8 + 3) & ~size_t(3);
  // With a file header, the pixel offset is stored at byte 10 and counts from the start of the
  // file. Otherwise the pixels follow the palette directly.
  size_t pixelsAt = base == 14 ? ReadLe(bytes + 10, 4) : palette + paletteEntries * 4;
  // The offset is compared first, because size - pixelsAt would wrap if it lay beyond the end.
  if (pixelsAt > size || stride * rows > size - pixelsAt) return nullptr;

  auto bitmap = std::make_unique<GdiBitmap>();
  bitmap->width = width;
  bitmap->height = rows;
  bitmap->pixels.resize(static_cast<size_t>(width) * rows);
  for (int y = 0; y < rows; ++y) {
    // A positive height stores the bottom row first, so output row 0 comes from stored row rows -
    // 1.
    const uint8_t* row = bytes + pixelsAt + stride * (topDown ? y : rows - 1 - y);
    for (int x = 0; x < width; ++x) {
      uint32_t pixel;
      if (bitCount == 8) {
        const uint8_t* entry = bytes + palette + row[x] * 4u;
        // An index beyond the palette becomes black instead of reading past the entries: with 16
        // colours, index 20 gives 0.
        pixel = row[x] < paletteEntries ? (entry[2] << 16) | (entry[1] << 8) | entry[0] : 0;
      } else {
        // Bytes are stored blue, green, red; the fourth byte of a 32-bit pixel is ignored.
        const uint8_t* p = row + x * (bitCount / 8);
        pixel = (p[2] << 16) | (p[1] << 8) | p[0];
      }
      bitmap->pixels[static_cast<size_t>(y) * width + x] = pixel;
    }
  }
  Gdi().bitmaps.push_back(std::move(bitmap));
  return reinterpret_cast<HBITMAP>(Gdi().bitmaps.back().get());
}

}  // namespace win32

using win32::GdiBitmap;
using win32::GdiDc;

namespace {
// Only the addresses of these slots matter, as distinct handles; their values are not read. The
// index is the stock object number.
int g_stockBrushes[6];
}  // namespace

// Finds the colour by the slot's address. For the null brush or any other handle it returns false
// and leaves *colour alone.
bool win32::StockBrushColour(HBRUSH brush, unsigned long* colour) {
  // White, light grey, grey, dark grey, black; the null brush paints nothing.
  const unsigned long colours[5] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
  for (int i = 0; i < 5; ++i) {
    if (brush == reinterpret_cast<HBRUSH>(&g_stockBrushes[i])) {
      *colour = colours[i];
      return true;
    }
  }
  return false;
}

HGDIOBJ WINAPI GetStockObject(int object) {
  return object >= 0 && object < 6 ? &g_stockBrushes[object] : nullptr;
}

// Marks the window as painted and reports the whole client area as the area to paint. The new
// context lives until EndPaint frees it.
HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint) {
  win32::WindowRecord* record = win32::FindWindowRecord(window);
  if (record == nullptr || paint == nullptr) return nullptr;
  record->needsPaint = false;
  memset(paint, 0, sizeof(*paint));
  paint->hdc = win32::NewDc(window);
  GetClientRect(window, &paint->rcPaint);
  return paint->hdc;
}

BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (paint == nullptr || win32::FindDc(paint->hdc) == nullptr) return FALSE;
  win32::FreeDc(paint->hdc);
  return TRUE;
}

HDC WINAPI GetDC(HWND window) {
  return win32::FindWindowRecord(window) != nullptr ? win32::NewDc(window) : nullptr;
}

int WINAPI ReleaseDC(HWND window, HDC dc) {
  if (win32::FindDc(dc) == nullptr) return 0;
  win32::FreeDc(dc);
  return 1;
}

// The given context has no influence, since all bitmaps here share one pixel format. The new one
// has no bitmap, so SelectObject must come before it can serve in BitBlt.
HDC WINAPI CreateCompatibleDC(HDC dc) { return win32::NewDc(nullptr); }

BOOL WINAPI DeleteDC(HDC dc) {
  if (win32::FindDc(dc) == nullptr) return FALSE;
  win32::FreeDc(dc);
  return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
  GdiDc* context = win32::FindDc(dc);
  GdiBitmap* bitmap = win32::FindBitmap(object);
  if (context == nullptr || bitmap == nullptr) return nullptr;
  // The previous selection; a fresh memory DC holds a 1x1 stock bitmap on Windows.
  static int stockBitmap;
  // A placeholder address stands for the initial bitmap, so that a first selection is not mistaken
  // for the NULL of a failure.
  HGDIOBJ previous = context->bitmap != nullptr ? static_cast<HGDIOBJ>(context->bitmap) : &stockBitmap;
  context->bitmap = bitmap;
  return previous;
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  size_t before = win32::Gdi().bitmaps.size();
  // The bitmap may still be selected somewhere; clearing those pointers first keeps a later BitBlt
  // from using freed pixels.
  for (auto& d : win32::Gdi().dcs) {
    if (d->bitmap == object) d->bitmap = nullptr;
  }
  std::erase_if(win32::Gdi().bitmaps, [object](const std::unique_ptr<GdiBitmap>& b) { return b.get() == object; });
  return win32::Gdi().bitmaps.size() != before;
}

int WINAPI GetObjectA(HANDLE object, int size, LPVOID buffer) {
  GdiBitmap* bitmap = win32::FindBitmap(object);
  if (bitmap == nullptr) return 0;
  if (buffer == nullptr) return sizeof(BITMAP);
  if (size < static_cast<int>(sizeof(BITMAP))) return 0;
  // Describes the decoded form, 32 bits and width * 4 bytes a row, not the depth of the resource.
  // The bits pointer is null, so callers get dimensions but no pixels.
  BITMAP info = {0, bitmap->width, bitmap->height, bitmap->width * 4, 1, 32, nullptr};
  memcpy(buffer, &info, sizeof(info));
  return sizeof(BITMAP);
}

// Copies between bitmaps in memory, or sends the pixels to an X11 window through a temporary
// image. Only SRCCOPY is supported.
BOOL WINAPI BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
                   int sourceY, DWORD rop) {
  GdiDc* target = win32::FindDc(destination);
  GdiDc* from = win32::FindDc(source);
  if (target == nullptr || from == nullptr || from->bitmap == nullptr || rop != SRCCOPY) return FALSE;
  GdiBitmap& bitmap = *from->bitmap;
  // Clip the source rectangle to the bitmap.
  if (sourceX < 0 || sourceY < 0 || width <= 0 || height <= 0) return FALSE;
  // With a bitmap 100 wide, a request for 20 columns from 90 shrinks to 10. From 120 the width
  // becomes -20, which counts as success with nothing to copy.
  width = std::min(width, bitmap.width - sourceX);
  height = std::min(height, bitmap.height - sourceY);
  if (width <= 0 || height <= 0) return TRUE;
  if (target->window == nullptr) {
    if (target->bitmap == nullptr) return FALSE;
    GdiBitmap& to = *target->bitmap;
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        int tx = x + column, ty = y + row;
        // The destination may start at a negative position or run over the edge, so each pixel is
        // checked. For a window, the X server does this clipping.
        if (tx < 0 || ty < 0 || tx >= to.width || ty >= to.height) continue;
        to.pixels[static_cast<size_t>(ty) * to.width + tx] =
            bitmap.pixels[static_cast<size_t>(sourceY + row) * bitmap.width + sourceX + column];
      }
    }
    return TRUE;
  }
  win32::WindowRecord* record = win32::FindWindowRecord(target->window);
  Display* display = win32::X11Connection();
  unsigned long x11Window = record != nullptr ? record->native->X11Window() : 0;
  if (record == nullptr || display == nullptr || x11Window == 0) {
    return record != nullptr;  // a window without a display shows nothing, as a hidden one would
  }
  int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  int depth = DefaultDepth(display, screen);
  // The stored 0x00RRGGBB values go into the image unconverted, in 32-bit units, which leaves no
  // room for palettised or 16-bit screens.
  if (depth != 24 && depth != 32) return FALSE;
  // Allocated with malloc because XDestroyImage releases the pixels along with the image. Only
  // when XCreateImage fails do they have to be freed here.
  char* pixels = static_cast<char*>(malloc(static_cast<size_t>(width) * height * 4));
  if (pixels == nullptr) return FALSE;
  XImage* image = XCreateImage(display, visual, depth, ZPixmap, 0, pixels, width, height, 32, width * 4);
  if (image == nullptr) {
    free(pixels);
    return FALSE;
  }
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      XPutPixel(image, column, row,
                bitmap.pixels[static_cast<size_t>(sourceY + row) * bitmap.width + sourceX + column]);
    }
  }
  GC gc = XCreateGC(display, x11Window, 0, nullptr);
  XPutImage(display, x11Window, gc, image, 0, 0, x, y, width, height);
  XFreeGC(display, gc);
  XDestroyImage(image);
  // Sends the buffered requests now, so the picture does not wait for the next X11 call that
  // flushes.
  XFlush(display);
  return TRUE;
}

// A null instance means the program's own module. Each successful call decodes a new bitmap, which
// stays allocated until DeleteObject.
HBITMAP WINAPI LoadBitmapA(HINSTANCE instance, LPCSTR name) {
  HMODULE module = instance != nullptr ? instance : GetModuleHandleA(nullptr);
  HRSRC resource = FindResourceA(module, name, RT_BITMAP);
  if (resource == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(module, resource);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) return nullptr;
  return win32::DecodeBitmap(bytes, SizeofResource(module, resource));
}

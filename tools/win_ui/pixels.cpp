/*
 * Reads pixels back through GDI and writes them as PNG through WIC. Capture and BitmapPixels each
 * copy their source with BitBlt into a screen-compatible memory bitmap, then FromDc reads that
 * bitmap as 32-bit top-down rows and clears the top byte, so each value is 0x00RRGGBB as Rgb
 * builds it and At returns it. SavePng encodes into the path with ".partial" appended and moves
 * that file onto the path only when every encoder step has succeeded.
 */
#include "tools/win_ui/pixels.h"

#include <wincodec.h>

#include "shell/com_ptr.h"

namespace velmora::win_ui {

namespace {

Pixels FromDc(HDC dc, HBITMAP bitmap, int width, int height) {
  Pixels pixels;
  pixels.width = width;
  pixels.height = height;
  // The product is taken in size_t, so a large width and height do not overflow int.
  pixels.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.rgb.data(), &info, DIB_RGB_COLORS);
  // The unused byte is cleared so a pixel compares equal to an Rgb value whatever GDI left in it.
  for (auto& p : pixels.rgb) p &= 0x00FFFFFFu;
  return pixels;
}

// The pixels of a window's device context (null: the screen).
Pixels Capture(HWND window, int x, int y, int width, int height) {
  // With a null window this is the screen's context, so x and y are screen coordinates; otherwise
  // they are relative to the window's client area.
  HDC screen = GetDC(window);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, x, y, SRCCOPY);
  // The bitmap is taken out of the memory context first, since GetDIBits needs a bitmap that no
  // context holds selected.
  SelectObject(memory, old);
  Pixels pixels = FromDc(memory, bitmap, width, height);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, screen);
  return pixels;
}

}  // namespace

bool Pixels::SameAs(const Pixels& other, int x, int y) const {
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      // At gives 0xFFFFFFFF outside the other image, which no masked pixel equals, so a rectangle
      // reaching past its edge never matches; an empty image always does.
      if (At(column, row) != other.At(x + column, y + row)) return false;
    }
  }
  return true;
}

Pixels CaptureClient(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  // A client rectangle starts at 0, 0, so right and bottom are its width and height.
  return Capture(window, 0, 0, r.right, r.bottom);
}

Pixels CaptureScreen(const RECT& area) {
  return Capture(nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top);
}

Pixels BitmapPixels(HBITMAP bitmap) {
  BITMAP info{};
  GetObjectW(bitmap, sizeof info, &info);
  // Drawn onto a screen-compatible bitmap, as the page draws it.
  HDC screen = GetDC(nullptr);
  HDC source = CreateCompatibleDC(screen);
  HDC target = CreateCompatibleDC(screen);
  // Compatible with the screen, so the pixels come back in the screen's format rather than the
  // bitmap's own.
  HBITMAP drawn = CreateCompatibleBitmap(screen, info.bmWidth, info.bmHeight);
  HGDIOBJ oldSource = SelectObject(source, bitmap);
  HGDIOBJ oldTarget = SelectObject(target, drawn);
  BitBlt(target, 0, 0, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
  SelectObject(source, oldSource);
  SelectObject(target, oldTarget);
  Pixels pixels = FromDc(target, drawn, info.bmWidth, info.bmHeight);
  DeleteObject(drawn);
  DeleteDC(target);
  DeleteDC(source);
  ReleaseDC(nullptr, screen);
  return pixels;
}

bool SavePng(const Pixels& pixels, const std::wstring& path) {
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, factory.PutVoid()))) {
    return false;
  }
  // Three bytes a pixel with no row padding, so the stride passed to WritePixels is width * 3: 30
  // bytes for a width of 10.
  std::vector<BYTE> rows(static_cast<std::size_t>(pixels.width) * 3 * pixels.height);
  // 0x00112233 becomes the bytes 0x33, 0x22, 0x11, the order 24bppBGR expects.
  for (std::size_t i = 0; i < pixels.rgb.size(); ++i) {
    rows[i * 3 + 0] = static_cast<BYTE>(pixels.rgb[i]);        // blue
    rows[i * 3 + 1] = static_cast<BYTE>(pixels.rgb[i] >> 8);   // green
    rows[i * 3 + 2] = static_cast<BYTE>(pixels.rgb[i] >> 16);  // red
  }
  const std::wstring partial = path + L".partial";
  bool ok = false;
  {
    // Held within this block, so they go out of scope before the partial file is moved or deleted.
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapEncoder> encoder;
    ComPtr<IWICBitmapFrameEncode> frame;
    // SetPixelFormat may replace this with the nearest format the encoder supports; the
    // IsEqualGUID check below fails the save unless 24bppBGR was kept, since the rows are laid out
    // only for it.
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    ok = SUCCEEDED(factory->CreateStream(stream.Put())) &&
         SUCCEEDED(stream->InitializeFromFilename(partial.c_str(), GENERIC_WRITE)) &&
         SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Put())) &&
         SUCCEEDED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) &&
         SUCCEEDED(encoder->CreateNewFrame(frame.Put(), nullptr)) &&
         SUCCEEDED(frame->Initialize(nullptr)) &&
         SUCCEEDED(
             frame->SetSize(static_cast<UINT>(pixels.width), static_cast<UINT>(pixels.height))) &&
         SUCCEEDED(frame->SetPixelFormat(&format)) &&
         IsEqualGUID(format, GUID_WICPixelFormat24bppBGR) &&
         SUCCEEDED(frame->WritePixels(static_cast<UINT>(pixels.height),
                                      static_cast<UINT>(pixels.width) * 3,
                                      static_cast<UINT>(rows.size()), rows.data())) &&
         SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
  }
  // Replaces any file already at the path.
  if (ok) ok = MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
  // Any failed step, the move included, leaves no partial file behind.
  if (!ok) DeleteFileW(partial.c_str());
  return ok;
}

}  // namespace velmora::win_ui

/*
 * Turns platform trackbars into skinned faders and knobs by replacing their window procedures and
 * passing anything unhandled on to the trackbar's own. Both draw through an off-screen buffer:
 * first the piece of the page background under the control, then a thumb bitmap or a pointer line,
 * with the bitmaps asked of the parent page by message. A fader press is moved onto the trackbar's
 * thumb, and later moves are shifted to match. A knob is dragged vertically by its own code, which
 * tells the parent of each change. Drag state lives in two file-wide records.
 */
#include "page/win/skinned_controls.h"

#include <commctrl.h>

#include "page/fader.h"
#include "page/knob.h"
#include "page/win/page_window.h"

namespace velmora::win {

namespace {

// Every trackbar has the class's procedure; the skins pass on to it.
WNDPROC trackbarProcedure = nullptr;

// One knob is dragged at a time, whichever page it is on.
struct KnobDrag {
  HWND knob = nullptr;
  // The pointer's y and the position at the press; each move's new position is worked out from
  // these, not from the previous move.
  int pressY = 0;
  std::int32_t pressPosition = 0;
} knobDrag;

// A press moved onto a fader's own thumb. The trackbar drags by the
// pointer's place on its own channel, which is not where the skin draws the
// thumb, so the pointer's later moves are shifted to start from the centre
// of the trackbar's thumb, and a move that has not left the press point is
// no move: a click on the drawn thumb leaves the value as it was.
struct FaderGrab {
  HWND fader = nullptr;
  POINT press{};
  // Added to each later move: across the channel, the shift fixed at the press; along it, the
  // distance from the press to the trackbar thumb's centre.
  int dx = 0;
  int dy = 0;
} faderGrab;

LRESULT Pass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return CallWindowProcA(trackbarProcedure, window, message, wParam, lParam);
}

// These are the trackbar messages after which the skin must draw again, plus the page's own
// kRepaintControl, which only repaints.
bool ChangesState(UINT message) {
  switch (message) {
    case TBM_SETTIC:
    case TBM_SETPOS:
    case TBM_SETRANGE:
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
    case TBM_SETSEL:
    case TBM_SETSELSTART:
    case TBM_SETSELEND:
    case TBM_CLEARTICS:
    case TBM_CLEARSEL:
    case TBM_SETTICFREQ:
    case TBM_SETPAGESIZE:
    case TBM_SETLINESIZE:
    case TBM_SETTHUMBLENGTH:
    case TBM_SETTOOLTIPS:
    case TBM_SETTIPSIDE:
    case TBM_SETBUDDY:
    case kRepaintControl:
      return true;
    default:
      return false;
  }
}

page::FaderMapping RangeOf(HWND window) {
  // Only the range comes from the trackbar; the other two fields are fixed.
  return {static_cast<std::int32_t>(Pass(window, TBM_GETRANGEMIN, 0, 0)),
          static_cast<std::int32_t>(Pass(window, TBM_GETRANGEMAX, 0, 0)), false, 0};
}

std::int32_t PositionOf(HWND window) {
  return static_cast<std::int32_t>(Pass(window, TBM_GETPOS, 0, 0));
}

HBITMAP Requested(HWND window, UINT request) {
  HBITMAP bitmap = nullptr;
  // The parent fills in the handle; if it does not answer the request, the result stays null.
  SendMessageA(GetParent(window), request, 0, reinterpret_cast<LPARAM>(&bitmap));
  return bitmap;
}

// The page's background under the control.
void DrawBackground(HWND window, HDC dc, SIZE size) {
  POINT origin{0, 0};
  // The control's top-left in page coordinates picks the part of the background to copy: a control
  // at (40, 120) on the page copies the background from (40, 120).
  MapWindowPoints(window, GetParent(window), &origin, 1);
  CopyBitmap(dc, 0, 0, size.cx, size.cy, Requested(window, kBackgroundRequest), origin.x, origin.y);
}

SIZE ClientSize(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return {r.right, r.bottom};
}

const page::ThumbSpec* ThumbOf(HWND window) {
  PageWindow* page = PageWindow::Of(GetParent(window));
  if (page == nullptr) return nullptr;
  const page::ControlSpec* spec = page->Controller().Control(GetDlgCtrlID(window));
  // A control with no layout entry, a negative thumb index or an index past the layout's thumbs
  // gets no thumb, and is then drawn as background only.
  if (spec == nullptr || spec->thumb < 0) return nullptr;
  const auto& thumbs = page->Controller().Layout().thumbs;
  if (static_cast<std::size_t>(spec->thumb) >= thumbs.size()) return nullptr;
  return &thumbs[static_cast<std::size_t>(spec->thumb)];
}

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP info{};
  if (bitmap == nullptr || GetObjectA(bitmap, sizeof info, &info) == 0) return {0, 0};
  return {info.bmWidth, info.bmHeight};
}

void DrawFader(HWND window, HDC dc) {
  const SIZE size = ClientSize(window);
  DrawBackground(window, dc, size);
  const page::ThumbSpec* thumb = ThumbOf(window);
  if (thumb == nullptr) return;
  HBITMAP bitmap = Requested(window, thumb->request);
  const SIZE t = BitmapSize(bitmap);
  const int length = thumb->vertical ? size.cy : size.cx;
  // The offset runs along the channel, so a vertical thumb sits at x 0 and a horizontal one at y
  // 0.
  const int offset =
      page::ThumbOffset(PositionOf(window), RangeOf(window), length, thumb->vertical ? t.cy : t.cx);
  if (thumb->vertical) {
    CopyBitmap(dc, 0, offset, t.cx, t.cy, bitmap, 0, 0);
  } else {
    CopyBitmap(dc, offset, 0, t.cx, t.cy, bitmap, 0, 0);
  }
}

void DrawKnob(HWND window, HDC dc) {
  const SIZE size = ClientSize(window);
  DrawBackground(window, dc, size);
  PageWindow* page = PageWindow::Of(GetParent(window));
  if (page == nullptr) return;
  const page::Point c = page::KnobCentre(size.cx, size.cy);
  const page::Point end = page::KnobPointerEnd(
      size.cx, size.cy, PositionOf(window), RangeOf(window), page->Controller().Layout().knobSweep);
  // The page's pen is selected only for the line, and the old object is put back afterwards.
  HGDIOBJ old = SelectObject(dc, page->Resources().KnobPen());
  MoveToEx(dc, c.x, c.y, nullptr);
  LineTo(dc, end.x, end.y);
  SelectObject(dc, old);
}

// Paints through a buffer, so the thumb never flickers over the background.
void Paint(HWND window, HDC given, void (*draw)(HWND, HDC)) {
  PAINTSTRUCT ps{};
  // WM_PRINTCLIENT, or a WM_PAINT with a DC in wParam, draws into that DC without BeginPaint or
  // EndPaint.
  HDC dc = given != nullptr ? given : BeginPaint(window, &ps);
  const SIZE size = ClientSize(window);
  HDC buffer = CreateCompatibleDC(dc);
  HBITMAP surface =
      CreateCompatibleBitmap(dc, size.cx > 0 ? size.cx : 1, size.cy > 0 ? size.cy : 1);
  if (buffer != nullptr && surface != nullptr) {
    HGDIOBJ old = SelectObject(buffer, surface);
    draw(window, buffer);
    BitBlt(dc, 0, 0, size.cx, size.cy, buffer, 0, 0, SRCCOPY);
    SelectObject(buffer, old);
  }
  if (surface != nullptr) DeleteObject(surface);
  if (buffer != nullptr) DeleteDC(buffer);
  if (given == nullptr) EndPaint(window, &ps);
}

void Repaint(HWND window) {
  // FALSE means no erase, since the buffered draw lays down the background itself; UpdateWindow
  // then paints at once.
  InvalidateRect(window, nullptr, FALSE);
  UpdateWindow(window);
}

LRESULT PressFader(HWND window, WPARAM wParam, LPARAM lParam) {
  const page::ThumbSpec* thumb = ThumbOf(window);
  // Without a thumb spec, the press reaches the trackbar unchanged.
  if (thumb == nullptr) return Pass(window, WM_LBUTTONDOWN, wParam, lParam);
  const SIZE size = ClientSize(window);
  const SIZE t = BitmapSize(Requested(window, thumb->request));
  RECT own{};
  // Asked of the trackbar itself, because its thumb is not where the skin draws one.
  Pass(window, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&own));
  const page::FaderShape shape{
      thumb->vertical, thumb->vertical ? size.cy : size.cx, thumb->vertical ? t.cy : t.cx,
      thumb->vertical ? page::kVerticalGrabReach : page::kHorizontalGrabReach};
  const page::Span along =
      thumb->vertical ? page::Span{own.top, own.bottom} : page::Span{own.left, own.right};
  const page::Span across =
      thumb->vertical ? page::Span{own.left, own.right} : page::Span{own.top, own.bottom};
  const page::Point press{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  const page::FaderPress moved =
      page::PressOnFader(shape, PositionOf(window), RangeOf(window), press, along, across);
  faderGrab = {};
  if (moved.grabsThumb) {
    // Vertical example: a trackbar thumb from 50 to 70 has its centre at 60, and a press at y 100
    // gives dy -40, so a later move to y 105 reaches the trackbar as y 65.
    const int centre = (along.start + along.end) / 2;
    faderGrab.fader = window;
    faderGrab.press = {press.x, press.y};
    faderGrab.dx = thumb->vertical ? moved.point.x - press.x : centre - press.x;
    faderGrab.dy = thumb->vertical ? centre - press.y : moved.point.y - press.y;
  }
  // The trackbar sees the press at the point PressOnFader chose, not where the pointer was.
  return Pass(window, WM_LBUTTONDOWN, wParam, MAKELPARAM(moved.point.x, moved.point.y));
}

// A pointer move while the thumb is held: false when it is no move at all.
bool GrabbedMove(HWND window, LPARAM* lParam) {
  if (faderGrab.fader != window) return true;
  const int x = static_cast<short>(LOWORD(*lParam));
  const int y = static_cast<short>(HIWORD(*lParam));
  // A move that lands on the press point is dropped whole.
  if (x == faderGrab.press.x && y == faderGrab.press.y) return false;
  *lParam = MAKELPARAM(x + faderGrab.dx, y + faderGrab.dy);
  return true;
}

LRESULT CALLBACK FaderProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint(window, reinterpret_cast<HDC>(wParam), DrawFader);
      return 0;
    case WM_PRINTCLIENT:
      Paint(window, reinterpret_cast<HDC>(wParam), DrawFader);
      return 0;
    case WM_ERASEBKGND:
      DrawBackground(window, reinterpret_cast<HDC>(wParam), ClientSize(window));
      return 1;
    case WM_LBUTTONDOWN:
      return PressFader(window, wParam, lParam);
    case WM_MOUSEMOVE:
      if (!GrabbedMove(window, &lParam)) return 0;
      return Pass(window, message, wParam, lParam);
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
    case WM_NCDESTROY:
      // The grab is dropped, but the message still goes on to the trackbar.
      if (faderGrab.fader == window) faderGrab = {};
      break;
    default:
      break;
  }
  if (ChangesState(message)) {
    // kRepaintControl never reaches the trackbar; it only repaints.
    const LRESULT result = message == kRepaintControl ? 0 : Pass(window, message, wParam, lParam);
    Repaint(window);
    return result;
  }
  return Pass(window, message, wParam, lParam);
}

LRESULT CALLBACK KnobProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
      Paint(window, reinterpret_cast<HDC>(wParam), DrawKnob);
      return 0;
    case WM_ERASEBKGND:
      DrawBackground(window, reinterpret_cast<HDC>(wParam), ClientSize(window));
      return 1;
    case WM_LBUTTONDOWN:
      // As any trackbar: the knob takes the focus, for its keys and for F1.
      SetFocus(window);
      // The knob's drag replaces the trackbar's own: the press is not passed on, and the pointer
      // is captured so that moves outside the knob still turn it.
      knobDrag = {window, static_cast<short>(HIWORD(lParam)), PositionOf(window)};
      SetCapture(window);
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == window) ReleaseCapture();
      knobDrag.knob = nullptr;
      return 0;
    case WM_CAPTURECHANGED:
      if (knobDrag.knob == window) knobDrag.knob = nullptr;
      return 0;
    case WM_LBUTTONDBLCLK:
      // Double clicks are swallowed so the trackbar does not act on them.
      return 0;
    case WM_MOUSEMOVE:
      // Moves count only while this knob holds both the drag record and the capture.
      if (knobDrag.knob == window && GetCapture() == window) {
        const std::int32_t position =
            page::KnobDragPosition(knobDrag.pressPosition, knobDrag.pressY,
                                   static_cast<short>(HIWORD(lParam)), RangeOf(window));
        if (position != PositionOf(window)) {
          // Set straight on the trackbar, which goes around the ChangesState repaint, so the
          // repaint is done here; the parent hears only of real changes, with the control id in
          // wParam.
          Pass(window, TBM_SETPOS, FALSE, position);
          Repaint(window);
          SendMessageA(GetParent(window), kKnobTurnedMessage, GetDlgCtrlID(window),
                       reinterpret_cast<LPARAM>(window));
        }
      }
      return 0;
    default:
      break;
  }
  if (ChangesState(message)) {
    const LRESULT result = message == kRepaintControl ? 0 : Pass(window, message, wParam, lParam);
    Repaint(window);
    return result;
  }
  return Pass(window, message, wParam, lParam);
}

void Replace(HWND trackbar, WNDPROC procedure) {
  const auto previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(trackbar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
  // Only the first replaced procedure is stored, and every skinned control passes its messages to
  // that one.
  if (trackbarProcedure == nullptr) trackbarProcedure = previous;
}

}  // namespace

void SkinFader(HWND trackbar) {
  Replace(trackbar, FaderProcedure);
}
void SkinKnob(HWND trackbar) {
  Replace(trackbar, KnobProcedure);
}

}  // namespace velmora::win

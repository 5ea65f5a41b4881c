/*
 * Connects a dialog window to a page controller: DialogProcedure makes a PageWindow on
 * WM_INITDIALOG, keeps it in DWLP_USER, hands every later message to Handle and deletes it on
 * WM_NCDESTROY. Initialise registers the window with the filter, makes the GDI objects, picks a
 * background and creates one trackbar, read-out or lamp window per layout entry, in layout order.
 * Handle turns clicks, scrolls, timers and filter notifications into controller calls, and the
 * controller answers through the view methods (ShowPosition, ShowText, the repaints, EnterValue),
 * since it is built with this window. Fields forwards field access to the owner's current link.
 */
#include "page/win/page_window.h"

#include <commctrl.h>

#include "page/win/about_box.h"
#include "page/win/preset_commands.h"
#include "page/win/skinned_controls.h"
#include "page/win/skinned_page.h"
#include "page/win/value_entry_popup.h"
#include "shell/win/help_call.h"
#include "shell/win/module.h"
#include "shell/window_port.h"

namespace velmora::win {

namespace {

// A meter update that arrives while one runs, or a needle drawn while one
// is being drawn, returns at once (one flag each, for the whole process).
bool meterUpdating = false;
bool needleDrawing = false;
// The same for the band rings' drawing.
bool ringsDrawing = false;

// Redraws the page after a popup has closed.
constexpr UINT_PTR kRedrawTimer = 2;

// Readouts notify their clicks.
constexpr DWORD kReadoutStyle = WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOTIFY;
// The lamp areas only mark where the page takes clicks itself.
constexpr DWORD kLampStyle = WS_CHILD | WS_VISIBLE | WS_DISABLED | BS_OWNERDRAW;

// For a child window the HMENU argument carries its control id, which WM_COMMAND then reports in
// LOWORD(wParam).
HWND Make(const char* windowClass, DWORD style, const page::Rect& r, HWND parent, int id) {
  return CreateWindowExA(0, windowClass, "", style, r.x, r.y, r.width, r.height, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ModuleInstance(),
                         nullptr);
}

}  // namespace

// --- fields through the connection

std::int32_t PageWindow::Fields::Get(int field) {
  // The link is asked for on every call because the page may have none yet (Connected handles its
  // arrival); without one, reads give 0, the meter source -1 and channels 0, and writes are
  // dropped.
  return owner_.Link() != nullptr ? owner_.Link()->Get(field) : 0;
}
void PageWindow::Fields::Put(int field, std::int32_t value) {
  if (owner_.Link() != nullptr) owner_.Link()->Put(field, value);
}
std::int32_t PageWindow::Fields::MeterSource() {
  return owner_.Link() != nullptr ? owner_.Link()->MeterSource() : -1;
}
void PageWindow::Fields::SetMeterSource(std::int32_t source) {
  if (owner_.Link() != nullptr) owner_.Link()->SetMeterSource(source);
}
int PageWindow::Fields::InputChannels() {
  return owner_.Link() != nullptr ? owner_.Link()->InputChannels() : 0;
}

// --- life

PageWindow::PageWindow(SkinnedPage& owner, HWND window)
    : owner_(owner),
      window_(window),
      fields_(owner),
      controller_(owner.Class().layout, fields_, *this) {}

PageWindow* PageWindow::Of(HWND page) {
  // Null before WM_INITDIALOG has stored the pointer and after WM_NCDESTROY has cleared it.
  return reinterpret_cast<PageWindow*>(GetWindowLongPtrA(page, DWLP_USER));
}

INT_PTR CALLBACK PageWindow::DialogProcedure(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The lParam of WM_INITDIALOG is the creation parameter, here the SkinnedPage that owns the
    // window.
    auto* owner = reinterpret_cast<SkinnedPage*>(lParam);
    auto* page = new (std::nothrow) PageWindow(*owner, window);
    // Without a PageWindow nothing is stored, so every later message finds null and is left to the
    // default handling.
    if (page == nullptr) return FALSE;
    // The pointer is stored before Initialise, so that any message the page receives while it
    // creates its children and refreshes already reaches Handle.
    SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(page));
    owner->WindowMade(page);
    page->Initialise();
    return TRUE;
  }
  PageWindow* page = Of(window);
  if (page == nullptr) return FALSE;
  if (message == WM_NCDESTROY) {
    // Cleared before the delete, so nothing reaches the freed object; WM_NCDESTROY is the last
    // message a window gets.
    SetWindowLongPtrA(window, DWLP_USER, 0);
    delete page;
    return FALSE;
  }
  return page->Handle(message, wParam, lParam);
}

void PageWindow::Initialise() {
  // Without WS_CLIPCHILDREN, the page's painting also reaches the pixels under its child windows,
  // such as the lamp areas.
  SetWindowLongPtrA(window_, GWL_STYLE, GetWindowLongPtrA(window_, GWL_STYLE) & ~WS_CLIPCHILDREN);
  if (owner_.Link() != nullptr) {
    owner_.Link()->RegisterWindow(window_, static_cast<int>(controller_.Layout().windowId));
  }
  // Resources come before the children, since each read-out is given resources_.Font() when it is
  // created.
  resources_.Create(ModuleInstance(), controller_.Layout());
  if (HDC screen = GetDC(window_)) {
    // Only the index is kept; Background falls back to bitmap 0 when the chosen bitmap was not
    // loaded.
    background_ = page::BackgroundFor(controller_.Layout(),
                                      page::ColourCount(GetDeviceCaps(screen, NUMCOLORS)));
    ReleaseDC(window_, screen);
  }
  CreateChildren();
  // The refresh runs after the windows exist, so the controller's ShowPosition and ShowText calls
  // find them.
  controller_.RefreshAll();
}

void PageWindow::CreateChildren() {
  const page::PanelLayout& layout = controller_.Layout();
  for (const page::ControlSpec& c : layout.controls) {
    DWORD style = WS_CHILD | WS_VISIBLE;
    if (c.kind != page::ControlKind::kKnob) style |= TBS_FIXEDLENGTH;
    if (c.kind == page::ControlKind::kVerticalFader) style |= TBS_VERT;
    // A window is pushed even when its creation failed, so index i of controls_, readouts_ and
    // lamps_ always matches index i of the layout's lists; ControlWindow, ReadoutWindow, Scrolled
    // and DrawLamp rely on it.
    controls_.push_back(Make(TRACKBAR_CLASSA, style, c.place, window_, c.id));
  }
  for (const page::ReadoutSpec& r : layout.readouts) {
    HWND readout = Make("STATIC", kReadoutStyle, r.place, window_, r.id);
    SendMessageA(readout, WM_SETFONT, reinterpret_cast<WPARAM>(resources_.Font()), FALSE);
    readouts_.push_back(readout);
  }
  for (const page::LampSpec& lamp : layout.lamps) {
    lamps_.push_back(Make("BUTTON", kLampStyle, lamp.area, window_, lamp.id));
  }
  for (std::size_t i = 0; i < layout.controls.size(); ++i) {
    HWND control = controls_[i];
    if (control == nullptr) continue;
    const page::ControlSpec& c = layout.controls[i];
    if (c.kind == page::ControlKind::kKnob) {
      SkinKnob(control);
    } else {
      SkinFader(control);
    }
    // The trackbar's range is the mapping's, so positions read back with TBM_GETPOS lie within the
    // mapping's range.
    SendMessageA(control, TBM_SETRANGEMIN, FALSE, c.mapping.minimum);
    SendMessageA(control, TBM_SETRANGEMAX, FALSE, c.mapping.maximum);
    SendMessageA(control, TBM_SETTICFREQ, static_cast<WPARAM>(c.tickFrequency), 0);
    SendMessageA(control, TBM_SETPAGESIZE, 0, c.pageSize);
  }
}

// For a link that arrives after the window was made: the window is registered as Initialise would
// have done, and every control is shown again.
void PageWindow::Connected() {
  if (owner_.Link() == nullptr) return;
  owner_.Link()->RegisterWindow(window_, static_cast<int>(controller_.Layout().windowId));
  controller_.RefreshAll();
}

void PageWindow::Destroyed() {
  KillTimer(window_, kRedrawTimer);
  // Registering id 0 undoes the registration made on initialisation or connection.
  if (owner_.Link() != nullptr) owner_.Link()->RegisterWindow(window_, 0);
  if (const page::TimedLampSpec* lamp = controller_.Layout().timedLamp) {
    KillTimer(window_, lamp->timerId);
  }
  const page::PanelLayout& layout = controller_.Layout();
  AnswerHelp(window_, owner_.HelpPath(), nullptr, layout.help, layout.helpContents);
  // Every child window, null entries of failed creations included, goes to the owner together with
  // every GDI handle made; this is what IPageHandles reports for the last page window.
  std::vector<HWND> children;
  for (const auto* list : {&controls_, &readouts_, &lamps_}) {
    children.insert(children.end(), list->begin(), list->end());
  }
  owner_.WindowGone(resources_.Made(), std::move(children));
  // Failures to delete are reported here, unlike the silent deletion in the destructor.
  resources_.Delete(true);
}

// --- messages

INT_PTR PageWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      Destroyed();
      return TRUE;
    case WM_ERASEBKGND:
      // A dialog procedure returns a message's result through DWLP_MSGRESULT; 1 tells the system
      // the background is erased, since Paint covers it with the background bitmap.
      SetWindowLongPtrA(window_, DWLP_MSGRESULT, 1);
      return TRUE;
    case WM_PAINT:
      Paint();
      return TRUE;
    case WM_DRAWITEM:
      DrawLamp(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_HELP: {
      const page::PanelLayout& layout = controller_.Layout();
      AnswerHelp(window_, owner_.HelpPath(), reinterpret_cast<const HELPINFO*>(lParam), layout.help,
                 layout.helpContents);
      return TRUE;
    }
    case WM_COMMAND:
      Command(wParam, lParam);
      return TRUE;
    case WM_HSCROLL:
    case WM_VSCROLL:
      Scrolled(reinterpret_cast<HWND>(lParam));
      return TRUE;
    case WM_CTLCOLORSTATIC: {
      const auto dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, ColourOf(controller_.Layout().readoutText));
      SetBkColor(dc, ColourOf(controller_.Layout().readoutBackground));
      // For WM_CTLCOLORSTATIC a dialog procedure returns the brush itself instead of setting
      // DWLP_MSGRESULT.
      return reinterpret_cast<INT_PTR>(resources_.TextBrush());
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:  // a quick second click on a switch is a second press
      // Coordinates pass through short so that negative ones keep their sign. A disabled child
      // takes no mouse input, so clicks on the lamp areas also arrive here.
      controller_.Click({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return TRUE;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: {
      POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      ClientToScreen(window_, &at);
      // The menu is placed in screen coordinates; the page is redrawn afterwards on the redraw
      // timer.
      RunPresetMenu(window_, at, owner_.Class().resources, owner_.Presets(), owner_.Link());
      ScheduleRedraw();
      return TRUE;
    }
    case kReloadNotification:
      // A wParam of 0 asks for a full refresh; any other value is a control id, whose trackbar
      // position is passed on as if the knob had turned; an id with no window is ignored.
      if (wParam == 0) {
        controller_.RefreshAll();
      } else if (HWND knob = ControlWindow(static_cast<int>(wParam))) {
        controller_.KnobTurned(static_cast<int>(wParam),
                               static_cast<std::int32_t>(SendMessageA(knob, TBM_GETPOS, 0, 0)));
      }
      return TRUE;
    case kPeakNotification:
      Peak(lParam);
      return TRUE;
    case kStreamNotification:
      controller_.StreamChanged();
      return TRUE;
    case WM_TIMER:
      if (wParam == kRedrawTimer) {
        // The redraw timer fires once: it is stopped on its first tick.
        KillTimer(window_, kRedrawTimer);
        RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        return TRUE;
      }
      // Another timer is a lamp's or the panel's own.
      [[fallthrough]];
    default:
      // The handlers are tried in order: the timed lamp, then the panel's hook, then the bitmap
      // requests; the first that takes the message ends the search.
      if (TimedLampMessage(message, wParam)) return TRUE;
      if (const PageHooks* hooks = owner_.Class().hooks;
          hooks != nullptr && hooks->message != nullptr && hooks->message(*this, message, wParam, lParam)) {
        return TRUE;
      }
      return HandOutBitmap(message, lParam) ? TRUE : FALSE;
  }
}

// With milliseconds at 500, on messages at 0 and 100 ms keep the switch on until 600 ms; the
// expiry is turned into offMessage, so an off message from elsewhere takes the same path.
bool PageWindow::TimedLampMessage(UINT message, WPARAM wParam) {
  const page::TimedLampSpec* lamp = controller_.Layout().timedLamp;
  if (lamp == nullptr) return false;
  if (message == lamp->onMessage) {
    controller_.SetSwitch(lamp->switchIndex, true);
    // The same timer id restarts the wait from now.
    SetTimer(window_, lamp->timerId, lamp->milliseconds, nullptr);
    return true;
  }
  if (message == WM_TIMER && wParam == lamp->timerId) {
    KillTimer(window_, lamp->timerId);
    PostMessageA(window_, lamp->offMessage, 0, 0);
    return true;
  }
  if (message == lamp->offMessage) {
    controller_.SetSwitch(lamp->switchIndex, false);
    return true;
  }
  return false;
}

bool PageWindow::HandOutBitmap(UINT message, LPARAM lParam) {
  // lParam is where the sender wants the bitmap handle written; a null lParam is never claimed, so
  // ordinary messages with lParam 0 pass on.
  auto* slot = reinterpret_cast<HBITMAP*>(lParam);
  if (slot == nullptr) return false;
  if (message == kBackgroundRequest) {
    *slot = Background();
    return true;
  }
  for (const page::ThumbSpec& thumb : controller_.Layout().thumbs) {
    if (message == thumb.request) {
      *slot = resources_.Bitmap(thumb.bitmap);
      return true;
    }
  }
  return false;
}

void PageWindow::Command(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const int notification = HIWORD(wParam);
  const auto sender = reinterpret_cast<HWND>(lParam);
  // Ids may be shared by a read-out and a lamp area: a read-out is known by
  // its window.
  if (notification == STN_CLICKED && sender != nullptr && sender == ReadoutWindow(id)) {
    controller_.ReadoutClicked(id);
    return;
  }
  controller_.Refresh(id);
}

void PageWindow::Scrolled(HWND control) {
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    // Knobs and faders are both trackbars and arrive here; a null lParam, which a standard scroll
    // bar sends, matches nothing.
    if (controls_[i] != control || control == nullptr) continue;
    const page::ControlSpec& c = controller_.Layout().controls[i];
    const auto position = static_cast<std::int32_t>(SendMessageA(control, TBM_GETPOS, 0, 0));
    controller_.FaderMoved(c.id, position);
    return;
  }
}

void PageWindow::Peak(LPARAM lParam) {
  // The peak lives in the filter; without a connection the address may be gone.
  if (lParam == 0 || owner_.Link() == nullptr || meterUpdating) return;
  meterUpdating = true;
  const auto* values = reinterpret_cast<const float*>(lParam);
  if (const page::RingDisplaySpec* rings = controller_.Layout().rings) {
    // The filter's band levels: one float per ring.
    controller_.Bands({values, rings->rings.size()});
  } else {
    controller_.Peak(*values);
  }
  meterUpdating = false;
}

void PageWindow::ScheduleRedraw() {
  const unsigned delay = controller_.Layout().redrawDelay;
  // A delay of 0 schedules nothing, and a pending redraw restarts its wait, because the timer id
  // is the same.
  if (delay != 0) SetTimer(window_, kRedrawTimer, delay, nullptr);
}

HBITMAP PageWindow::Background() const {
  HBITMAP chosen = resources_.Bitmap(background_);
  return chosen != nullptr ? chosen : resources_.Bitmap(0);
}

HWND PageWindow::ControlWindow(int id) const {
  const auto& controls = controller_.Layout().controls;
  for (std::size_t i = 0; i < controls.size() && i < controls_.size(); ++i) {
    if (controls[i].id == id) return controls_[i];
  }
  return nullptr;
}

HWND PageWindow::ReadoutWindow(int id) const {
  const auto& readouts = controller_.Layout().readouts;
  for (std::size_t i = 0; i < readouts.size() && i < readouts_.size(); ++i) {
    if (readouts[i].id == id) return readouts_[i];
  }
  return nullptr;
}

// --- painting

void PageWindow::Paint() {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window_, &ps);
  // The copy uses bitmap 0's size, whichever background was chosen.
  const SIZE size = resources_.BitmapSize(0);
  CopyBitmap(dc, 0, 0, size.cx, size.cy, Background(), 0, 0);
  for (const page::LampSpec& lamp : controller_.Layout().lamps) {
    if (lamp.bitmap < 0 || !controller_.LampLit(lamp)) continue;
    const SIZE s = resources_.BitmapSize(lamp.bitmap);
    CopyBitmap(dc, lamp.area.x, lamp.area.y, s.cx, s.cy, resources_.Bitmap(lamp.bitmap), 0, 0);
  }
  // The painting order is background, lit lamps, rings and needle, then the panel's own display,
  // which therefore lies on top.
  DrawMeter(dc);
  if (const PageHooks* hooks = owner_.Class().hooks; hooks != nullptr && hooks->paintDisplay) {
    hooks->paintDisplay(dc, controller_);
  }
  EndPaint(window_, &ps);
}

void PageWindow::DrawLamp(const DRAWITEMSTRUCT& item) {
  const auto& lamps = controller_.Layout().lamps;
  for (std::size_t i = 0; i < lamps_.size(); ++i) {
    if (lamps_[i] != item.hwndItem) continue;
    const page::LampSpec& lamp = lamps[i];
    // The background under the lamp is copied first, from the lamp's page position, so an unlit
    // lamp shows the page beneath it and a lit one is drawn over it, clipped to the area window.
    CopyBitmap(item.hDC, 0, 0, lamp.area.width, lamp.area.height, Background(), lamp.area.x,
               lamp.area.y);
    if (lamp.bitmap >= 0 && controller_.LampLit(lamp)) {
      const SIZE s = resources_.BitmapSize(lamp.bitmap);
      CopyBitmap(item.hDC, 0, 0, s.cx, s.cy, resources_.Bitmap(lamp.bitmap), 0, 0);
    }
    return;
  }
}

void PageWindow::DrawRings(HDC dc) {
  const page::RingDisplay* rings = controller_.Rings();
  if (rings == nullptr || ringsDrawing) return;
  ringsDrawing = true;
  const auto& specs = rings->Spec().rings;
  const auto colours = rings->Colours();
  // Outermost first, each inner ellipse over the centre of the outer ones.
  for (std::size_t i = specs.size(); i-- > 0;) {
    const page::RingSpec& r = specs[i];
    const COLORREF colour = ColourOf(colours[i]);
    // The pen and the brush are made and freed on every draw, and they are not in Made's list.
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HBRUSH brush = CreateSolidBrush(colour);
    if (pen != nullptr && brush != nullptr) {
      HGDIOBJ oldPen = SelectObject(dc, pen);
      HGDIOBJ oldBrush = SelectObject(dc, brush);
      Ellipse(dc, r.left, r.top, r.right, r.bottom);
      SelectObject(dc, oldBrush);
      SelectObject(dc, oldPen);
    }
    // They are deleted only after the earlier objects are back in the DC, since a selected object
    // should not be deleted.
    if (pen != nullptr) DeleteObject(pen);
    if (brush != nullptr) DeleteObject(brush);
  }
  ringsDrawing = false;
}

void PageWindow::DrawMeter(HDC dc) {
  DrawRings(dc);
  const page::NeedleMeter* meter = controller_.Meter();
  if (meter == nullptr || needleDrawing) return;
  needleDrawing = true;
  const page::NeedleGauge& g = meter->Gauge();
  // The face always comes from the first background, on every display.
  CopyBitmap(dc, g.face.x, g.face.y, g.face.width, g.face.height, resources_.Bitmap(0), g.face.x,
             g.face.y);
  // Because the face was just restored, only the new line from the pivot to End shows; the
  // previous needle is gone.
  const page::Point end = meter->End();
  HGDIOBJ old = SelectObject(dc, resources_.NeedlePen());
  MoveToEx(dc, g.pivot.x, g.pivot.y, nullptr);
  LineTo(dc, end.x, end.y);
  SelectObject(dc, old);
  needleDrawing = false;
}

// --- the view

void PageWindow::ShowPosition(int controlId, std::int32_t position) {
  // TRUE makes the trackbar redraw at the new position; an id with no window is ignored.
  if (HWND control = ControlWindow(controlId)) SendMessageA(control, TBM_SETPOS, TRUE, position);
}

void PageWindow::ShowText(int readoutId, const std::string& text) {
  if (HWND readout = ReadoutWindow(readoutId)) SetWindowTextA(readout, text.c_str());
}

void PageWindow::RepaintControl(int controlId) {
  if (HWND control = ControlWindow(controlId)) SendMessageA(control, kRepaintControl, 0, 0);
}

void PageWindow::RepaintLamps() {
  for (HWND lamp : lamps_) {
    if (lamp == nullptr) continue;
    InvalidateRect(lamp, nullptr, FALSE);
    // UpdateWindow makes each lamp repaint now, through WM_DRAWITEM, rather than when the queue is
    // idle.
    UpdateWindow(lamp);
  }
  // A lamp bitmap larger than its click area also covers page pixels that
  // its area window does not; the page paints those.
  bool outside = false;
  for (const page::LampSpec& lamp : controller_.Layout().lamps) {
    if (lamp.bitmap < 0) continue;
    const SIZE s = resources_.BitmapSize(lamp.bitmap);
    if (s.cx <= lamp.area.width && s.cy <= lamp.area.height) continue;
    // A 20 by 10 area with a 24 by 12 bitmap at (100, 50) invalidates the page rectangle from
    // (100, 50) to (124, 62).
    const RECT drawn{lamp.area.x, lamp.area.y, lamp.area.x + s.cx, lamp.area.y + s.cy};
    InvalidateRect(window_, &drawn, FALSE);
    outside = true;
  }
  if (outside) UpdateWindow(window_);
}

void PageWindow::RepaintMeter() {
  // The meter is drawn at once through a window DC outside WM_PAINT, and skipped while the page is
  // hidden.
  if (!IsWindowVisible(window_)) return;
  HDC dc = GetDC(window_);
  if (dc == nullptr) return;
  DrawMeter(dc);
  ReleaseDC(window_, dc);
}

bool PageWindow::EnterValue(const page::EntryRequest& request, double* value) {
  const page::PanelLayout& layout = controller_.Layout();
  const EntryLook look{ColourOf(layout.readoutText), ColourOf(layout.readoutBackground),
                       resources_.EditBrush()};
  const bool confirmed =
      RunEntryPopup(owner_.Class().resources.entryPopup, window_, request, look, value);
  // After the modal popup the page is redrawn on the redraw timer; the popup's answer is returned
  // either way.
  ScheduleRedraw();
  return confirmed;
}

void PageWindow::RepaintDisplay() {
  const PageHooks* hooks = owner_.Class().hooks;
  // Works like RepaintMeter, but for the panel's own display, and only when the class has one.
  if (hooks == nullptr || hooks->paintDisplay == nullptr || !IsWindowVisible(window_)) return;
  HDC dc = GetDC(window_);
  if (dc == nullptr) return;
  hooks->paintDisplay(dc, controller_);
  ReleaseDC(window_, dc);
}

void PageWindow::ShowAbout() {
  RunAboutBox(owner_.Class().resources.aboutBox, window_);
}

}  // namespace velmora::win

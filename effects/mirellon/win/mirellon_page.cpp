#include "effects/mirellon/win/mirellon_page.h"

#include "effects/mirellon/mirellon_curve.h"
#include "effects/mirellon/mirellon_descriptor.h"
#include "effects/mirellon/mirellon_panel.h"
#include "effects/mirellon/win/mirellon_parameters.h"
#include "effects/mirellon/win/mirellon_resources.h"
#include "page/win/page_class.h"
#include "page/win/page_resources.h"
#include "page/win/page_window.h"

namespace velmora::mirellon {

namespace {

VELMORA_PAGE_FIELD_LINK(IMirellonParameters, VELMORA_MIRELLON_FIELDS, kFieldMethods)

std::unique_ptr<win::IFilterLink> Link(IUnknown* object) {
  return win::MakeFilterLink<IMirellonParameters>(object, IID_IMirellonParameters, kFieldMethods);
}

// Keeps a curve being drawn from being drawn again from within.
bool curveDrawing = false;

// The 146 columns straight onto the window's device context, each one line
// from the bottom up that changes colour on the way (the device context's
// own pen, so no pens are made).
void PaintCurve(HDC dc, page::PageController& controller) {
  const auto* rules = static_cast<const MirellonRules*>(controller.Rules());
  if (rules == nullptr || curveDrawing) return;
  curveDrawing = true;
  HGDIOBJ old = SelectObject(dc, GetStockObject(DC_PEN));
  const ResponseCurve& curve = rules->Curve();
  for (int i = 0; i < kCurvePoints; ++i) {
    const int x = kCurveLeft + i;
    const ColumnStrokes column = CurveColumn(i, curve.ColumnY(i));
    MoveToEx(dc, x, kCurveBottom, nullptr);
    for (int k = 0; k < column.count; ++k) {
      const ColumnStroke& stroke = column.strokes[static_cast<std::size_t>(k)];
      SetDCPenColor(dc, win::ColourOf(stroke.colour));
      LineTo(dc, x, stroke.toY);
    }
  }
  SelectObject(dc, old);
  curveDrawing = false;
}

// The clip lamp: lit by the filter's notification and kept lit until four
// seconds after the last one; the stream's start (or the timer, through the
// same message) puts it out.
bool ClipMessages(win::PageWindow& page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case kClipNotification:
      page.Controller().SetSwitch(kClipSwitch, true);
      SetTimer(page.Handle(), kClipTimer, kClipMilliseconds, nullptr);
      return true;
    case WM_TIMER:
      if (wParam != kClipTimer) return false;
      KillTimer(page.Handle(), kClipTimer);
      PostMessageA(page.Handle(), kStreamStartNotification, 0, 0);
      return true;
    case kStreamStartNotification:
      page.Controller().SetSwitch(kClipSwitch, false);
      return true;
    default:
      return false;
  }
}

const win::PageHooks kHooks = {PaintCurve, ClipMessages};

const win::PageClass kPage = {
    PanelLayout(),
    {MIRELLON_PAGE_DIALOG, MIRELLON_TITLE_STRING, MIRELLON_ENTRY_POPUP, MIRELLON_LOAD_DIALOG,
     MIRELLON_SAVE_DIALOG, MIRELLON_ABOUT_BOX},
    Link,
    &kHooks,
};

}  // namespace

HRESULT CreateMirellonPage(REFIID iid, void** object) {
  return win::CreateSkinnedPage(kPage, iid, object);
}

}  // namespace velmora::mirellon

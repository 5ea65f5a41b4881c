// The window side of a dialog page: the dialog made from the page template,
// its child controls made from the layout, painting, and the translation of
// window messages into the page's rules. One PageWindow lives from the
// dialog's WM_INITDIALOG to its WM_NCDESTROY.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "page/page_controller.h"
#include "page/win/page_resources.h"

namespace velmora::win {

class SkinnedPage;

class PageWindow final : public page::IPageView {
 public:
  // The dialog procedure; CreateDialogParam's parameter is the SkinnedPage.
  static INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The PageWindow of a page dialog, or null.
  static PageWindow* Of(HWND page);

  PageWindow(SkinnedPage& owner, HWND window);
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;

  HWND Handle() const { return window_; }
  page::PageController& Controller() { return controller_; }
  const PageResources& Resources() const { return resources_; }

  // Registers the window with the filter the page is connected to and shows
  // the filter's settings.
  void Connected();

  // page::IPageView
  void ShowPosition(int controlId, std::int32_t position) override;
  void ShowText(int readoutId, const std::string& text) override;
  void RepaintControl(int controlId) override;
  void RepaintLamps() override;
  void RepaintMeter() override;
  bool EnterValue(const page::EntryRequest& request, double* value) override;
  void ShowAbout() override;
  void RepaintDisplay() override;

 private:
  // The filter's fields through whatever the page is connected to now.
  class Fields final : public page::IFieldPort {
   public:
    explicit Fields(SkinnedPage& owner) : owner_(owner) {}
    std::int32_t Get(int field) override;
    void Put(int field, std::int32_t value) override;
    std::int32_t MeterSource() override;
    void SetMeterSource(std::int32_t source) override;
    int InputChannels() override;

   private:
    SkinnedPage& owner_;
  };

  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void Initialise();
  void CreateChildren();
  void Destroyed();
  void Paint();
  void DrawLamp(const DRAWITEMSTRUCT& item);
  void DrawMeter(HDC dc);
  void DrawRings(HDC dc);
  // A timed lamp's on and off messages and its timer.
  bool TimedLampMessage(UINT message, WPARAM wParam);
  void Command(WPARAM wParam, LPARAM lParam);
  void Scrolled(HWND control);
  void Peak(LPARAM lParam);
  bool HandOutBitmap(UINT message, LPARAM lParam);
  // After a popup: the whole page is drawn again once the delay has passed.
  void ScheduleRedraw();
  // The background for this display: the palette one where there is a palette.
  HBITMAP Background() const;
  HWND ControlWindow(int id) const;
  HWND ReadoutWindow(int id) const;

  SkinnedPage& owner_;
  HWND window_;
  Fields fields_;
  page::PageController controller_;
  PageResources resources_;
  std::vector<HWND> controls_;  // in the layout's order
  std::vector<HWND> readouts_;
  std::vector<HWND> lamps_;
  int background_ = 0;  // index into the layout's bitmaps
};

}  // namespace velmora::win

#include "tools/win_ui/property_pages.h"

#include <utility>

#include "shell/com_ptr.h"

namespace velmora::win_ui {

SIZE PageSizeOf(IUnknown* object) {
  SIZE size{};
  ComPtr<ISpecifyPropertyPages> pages;
  CAUUID list{};
  if (FAILED(object->QueryInterface(IID_ISpecifyPropertyPages, pages.PutVoid())) ||
      FAILED(pages->GetPages(&list))) {
    return size;
  }
  ComPtr<IPropertyPage> page;
  if (list.cElems > 0 &&
      SUCCEEDED(CoCreateInstance(list.pElems[0], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                 page.PutVoid()))) {
    PROPPAGEINFO info{};
    info.cb = sizeof info;
    if (SUCCEEDED(page->GetPageInfo(&info))) {
      size = info.size;
      CoTaskMemFree(info.pszTitle);
      CoTaskMemFree(info.pszDocString);
      CoTaskMemFree(info.pszHelpFile);
    }
  }
  CoTaskMemFree(list.pElems);
  return size;
}

HWND FindPageWindow(HWND frame, SIZE pageSize) {
  // Children come parent first, so the first of the size is the outermost:
  // the page itself rather than a control of the page's size within it.
  std::pair<SIZE, HWND> search{pageSize, nullptr};
  EnumChildWindows(
      frame,
      [](HWND child, LPARAM data) -> BOOL {
        auto& s = *reinterpret_cast<std::pair<SIZE, HWND>*>(data);
        RECT r{};
        GetClientRect(child, &r);
        if (r.right == s.first.cx && r.bottom == s.first.cy && IsWindowVisible(child)) {
          s.second = child;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.second;
}

}  // namespace velmora::win_ui

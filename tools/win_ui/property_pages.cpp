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
  // the page itself rather than a control of the page's size within it. A
  // dialog's size comes from dialog units, so a page may stand a pixel
  // larger than it reports; the exact size is looked for first, so the
  // frame's page area a pixel larger is not taken for the page.
  struct Search {
    SIZE size;
    LONG slack;
    HWND found;
  };
  for (LONG slack : {0L, 1L}) {
    Search search{pageSize, slack, nullptr};
    EnumChildWindows(
        frame,
        [](HWND child, LPARAM data) -> BOOL {
          auto& s = *reinterpret_cast<Search*>(data);
          RECT r{};
          GetClientRect(child, &r);
          const LONG dx = r.right - s.size.cx;
          const LONG dy = r.bottom - s.size.cy;
          if (dx >= 0 && dx <= s.slack && dy >= 0 && dy <= s.slack && IsWindowVisible(child)) {
            s.found = child;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) return search.found;
  }
  return nullptr;
}

}  // namespace velmora::win_ui

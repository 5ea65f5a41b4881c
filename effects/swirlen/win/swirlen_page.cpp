/*
 * Builds Swirlen's property page from one constant page class: the panel layout, the resource
 * numbers of its dialogs and strings, and a link factory that reaches the filter through
 * ISwirlenParameters.
 */
#include "effects/swirlen/win/swirlen_page.h"

#include "effects/swirlen/swirlen_panel.h"
#include "effects/swirlen/win/swirlen_parameters.h"
#include "effects/swirlen/win/swirlen_resources.h"
#include "page/win/page_class.h"

namespace velmora::swirlen {

namespace {

VELMORA_PAGE_FIELD_LINK(ISwirlenParameters, VELMORA_SWIRLEN_FIELDS, kFieldMethods)

std::unique_ptr<win::IFilterLink> Link(IUnknown* object) {
  // Ties the field methods to the interface found on the object by IID_ISwirlenParameters.
  return win::MakeFilterLink<ISwirlenParameters>(object, IID_ISwirlenParameters, kFieldMethods);
}

const win::PageClass kPage = {
    PanelLayout(),
    {SWIRLEN_PAGE_DIALOG, SWIRLEN_TITLE_STRING, SWIRLEN_ENTRY_POPUP, SWIRLEN_LOAD_DIALOG,
     SWIRLEN_SAVE_DIALOG, SWIRLEN_ABOUT_BOX},
    Link,
};

}  // namespace

HRESULT CreateSwirlenPage(REFIID iid, void** object) {
  return win::CreateSkinnedPage(kPage, iid, object);
}

}  // namespace velmora::swirlen

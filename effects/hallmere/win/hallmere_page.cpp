/*
 * Builds Hallmere's property page. A filter link is made over IHallmereParameters with
 * kFieldMethods, and a page class joins it to the panel layout and Hallmere's resource numbers.
 * CreateHallmerePage hands that class to the shared skinned page.
 */
#include "effects/hallmere/win/hallmere_page.h"

#include "effects/hallmere/hallmere_panel.h"
#include "effects/hallmere/win/hallmere_parameters.h"
#include "effects/hallmere/win/hallmere_resources.h"
#include "page/win/page_class.h"

namespace velmora::hallmere {

namespace {

VELMORA_PAGE_FIELD_LINK(IHallmereParameters, VELMORA_HALLMERE_FIELDS, kFieldMethods)

std::unique_ptr<win::IFilterLink> Link(IUnknown* object) {
  return win::MakeFilterLink<IHallmereParameters>(object, IID_IHallmereParameters, kFieldMethods);
}

const win::PageClass kPage = {
    PanelLayout(),
    {HALLMERE_PAGE_DIALOG, HALLMERE_TITLE_STRING, HALLMERE_ENTRY_POPUP, HALLMERE_LOAD_DIALOG,
     HALLMERE_SAVE_DIALOG, HALLMERE_ABOUT_BOX},
    Link,
};

}  // namespace

HRESULT CreateHallmerePage(REFIID iid, void** object) {
  return win::CreateSkinnedPage(kPage, iid, object);
}

}  // namespace velmora::hallmere

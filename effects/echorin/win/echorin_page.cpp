/*
 * Builds Echorin's property page: a page class that joins the panel layout, the page's resource
 * numbers and a link that reaches the filter through IEchorinParameters.
 */
#include "effects/echorin/win/echorin_page.h"

#include "effects/echorin/echorin_panel.h"
#include "effects/echorin/win/echorin_parameters.h"
#include "effects/echorin/win/echorin_resources.h"
#include "page/win/page_class.h"

namespace velmora::echorin {

namespace {

// Expands one pair per Echorin field, in stored order, into kFieldMethods, which Link hands to
// every filter link.
VELMORA_PAGE_FIELD_LINK(IEchorinParameters, VELMORA_ECHORIN_FIELDS, kFieldMethods)

std::unique_ptr<win::IFilterLink> Link(IUnknown* object) {
  return win::MakeFilterLink<IEchorinParameters>(object, IID_IEchorinParameters, kFieldMethods);
}

const win::PageClass kPage = {
    PanelLayout(),
    {ECHORIN_PAGE_DIALOG, ECHORIN_TITLE_STRING, ECHORIN_ENTRY_POPUP, ECHORIN_LOAD_DIALOG,
     ECHORIN_SAVE_DIALOG, ECHORIN_ABOUT_BOX},
    Link,
};

}  // namespace

HRESULT CreateEchorinPage(REFIID iid, void** object) {
  return win::CreateSkinnedPage(kPage, iid, object);
}

}  // namespace velmora::echorin

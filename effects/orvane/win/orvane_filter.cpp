#include "orvane_filter.h"

#include "effects/orvane/orvane_descriptor.h"
#include "effects/orvane/orvane_fields.h"
#include "shell/win/class_factory.h"

namespace velmora::orvane {

namespace {

const win::EngineClass kOrvaneClass = {
    Descriptor(),
    CLSID_OrvaneFilter,
    CLSID_OrvanePropertyPage,
    kMeterCount,
};

}  // namespace

OrvaneFilter::OrvaneFilter() : EngineFilter(kOrvaneClass) {}

HRESULT CreateOrvaneFilter(REFIID iid, void** object) {
  return win::CreateInstance<OrvaneFilter>(iid, object);
}

}  // namespace velmora::orvane

#include "tavelin_filter.h"

#include "effects/tavelin/tavelin_descriptor.h"
#include "shell/win/class_factory.h"

namespace velmora::tavelin {

namespace {

// Tavelin has one meter; its source is the MeterMode parameter.
constexpr int kMeterCount = 1;

const win::EngineClass kTavelinClass = {
    Descriptor(),
    CLSID_TavelinFilter,
    CLSID_TavelinPropertyPage,
    kMeterCount,
};

}  // namespace

TavelinFilter::TavelinFilter() : EngineFilter(kTavelinClass) {}

HRESULT CreateTavelinFilter(REFIID iid, void** object) {
  return win::CreateInstance<TavelinFilter>(iid, object);
}

}  // namespace velmora::tavelin

/*
 * Defines Orvane's filter as the shell's engine filter built over Orvane's plug-in record, and its
 * creation function.
 */
#include "orvane_filter.h"

#include "effects/orvane/orvane_plugin.h"
#include "shell/win/class_factory.h"

namespace velmora::orvane {

OrvaneFilter::OrvaneFilter() : EngineFilter(orvane::Plugin()) {}

HRESULT CreateOrvaneFilter(REFIID iid, void** object) {
  return win::CreateInstance<OrvaneFilter>(iid, object);
}

}  // namespace velmora::orvane

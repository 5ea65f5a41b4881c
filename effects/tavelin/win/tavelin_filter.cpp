/*
 * Constructs Tavelin's filter from its plugin record and gives the class table a creation function
 * for it.
 */
#include "tavelin_filter.h"

#include "effects/tavelin/tavelin_plugin.h"
#include "shell/win/class_factory.h"

namespace velmora::tavelin {

TavelinFilter::TavelinFilter() : EngineFilter(tavelin::Plugin()) {}

HRESULT CreateTavelinFilter(REFIID iid, void** object) {
  return win::CreateInstance<TavelinFilter>(iid, object);
}

}  // namespace velmora::tavelin

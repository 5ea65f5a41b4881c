/*
 * Mirellon's filter: the shell's effect filter built from Mirellon's record, with its persistent
 * stream and the class table's creation function.
 */
#include "mirellon_filter.h"

#include "effects/mirellon/mirellon_plugin.h"
#include "shell/win/class_factory.h"

namespace velmora::mirellon {

MirellonFilter::MirellonFilter() : EffectFilter(mirellon::Plugin()) {}

IPersistStream* MirellonFilter::GetPersistStream() {
  return PersistStream();
}

HRESULT CreateMirellonFilter(REFIID iid, void** object) {
  return win::CreateInstance<MirellonFilter>(iid, object);
}

}  // namespace velmora::mirellon

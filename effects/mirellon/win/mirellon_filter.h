// Mirellon's filter: the shell's effect filter with IMirellonParameters.
#pragma once

#include "effects/mirellon/win/mirellon_parameters.h"
#include "shell/win/effect_filter.h"

namespace velmora::mirellon {

class MirellonFilter final : public win::EffectFilter<IMirellonParameters> {
 public:
  MirellonFilter();

  VELMORA_MIRELLON_FIELDS(VELMORA_IMPLEMENT_PARAMETER_PAIR)

  IPersistStream* GetPersistStream() override;

 private:
  ~MirellonFilter() override = default;
};

// The class table's creation function.
HRESULT CreateMirellonFilter(REFIID iid, void** object);

}  // namespace velmora::mirellon

// Swirlen's filter: the shell's effect filter with ISwirlenParameters.
#pragma once

#include "effects/swirlen/win/swirlen_parameters.h"
#include "shell/win/effect_filter.h"

namespace velmora::swirlen {

class SwirlenFilter final : public win::EffectFilter<ISwirlenParameters> {
 public:
  SwirlenFilter();

  VELMORA_SWIRLEN_FIELDS(VELMORA_IMPLEMENT_PARAMETER_PAIR)

  IPersistStream* GetPersistStream() override;

 private:
  ~SwirlenFilter() override = default;
};

// The class table's creation function.
HRESULT CreateSwirlenFilter(REFIID iid, void** object);

}  // namespace velmora::swirlen

// Hallmere's filter: the shell's effect filter with IHallmereParameters.
#pragma once

#include "effects/hallmere/win/hallmere_parameters.h"
#include "shell/win/effect_filter.h"

namespace velmora::hallmere {

class HallmereFilter final : public win::EffectFilter<IHallmereParameters> {
 public:
  HallmereFilter();

  VELMORA_HALLMERE_FIELDS(VELMORA_IMPLEMENT_PARAMETER_PAIR)

  void SetMeterSource(int source) override;
  int GetMeterSource() override;
  IPersistStream* GetPersistStream() override;

 private:
  ~HallmereFilter() override = default;
};

// The class table's creation function.
HRESULT CreateHallmereFilter(REFIID iid, void** object);

}  // namespace velmora::hallmere

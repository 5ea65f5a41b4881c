// Echorin's filter: the shell's effect filter with IEchorinParameters.
#pragma once

#include "effects/echorin/win/echorin_parameters.h"
#include "shell/win/effect_filter.h"

namespace velmora::echorin {

class EchorinFilter final : public win::EffectFilter<IEchorinParameters> {
 public:
  EchorinFilter();

  VELMORA_ECHORIN_FIELDS(VELMORA_IMPLEMENT_PARAMETER_PAIR)

  void SetMeterSource(int source) override;
  int GetMeterSource() override;
  IPersistStream* GetPersistStream() override;

 private:
  ~EchorinFilter() override = default;
};

// The class table's creation function.
HRESULT CreateEchorinFilter(REFIID iid, void** object);

}  // namespace velmora::echorin

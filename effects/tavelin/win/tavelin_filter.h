// Tavelin's filter: the shell's engine filter over Tavelin's engine, with
// ITavelinParameters.
#pragma once

#include "effects/tavelin/win/tavelin_parameters.h"
#include "shell/win/engine_filter.h"

namespace velmora::tavelin {

class TavelinFilter final : public win::EngineFilter<ITavelinParameters> {
 public:
  TavelinFilter();

 private:
  ~TavelinFilter() override = default;
};

// The class table's creation function.
HRESULT CreateTavelinFilter(REFIID iid, void** object);

}  // namespace velmora::tavelin

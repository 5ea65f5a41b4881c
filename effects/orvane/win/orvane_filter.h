// Orvane's filter: the shell's engine filter over Orvane's engine, with
// IOrvaneParameters.
#pragma once

#include "effects/orvane/win/orvane_parameters.h"
#include "shell/win/engine_filter.h"

namespace velmora::orvane {

class OrvaneFilter final : public win::EngineFilter<IOrvaneParameters> {
 public:
  OrvaneFilter();

 private:
  ~OrvaneFilter() override = default;
};

// The class table's creation function.
HRESULT CreateOrvaneFilter(REFIID iid, void** object);

}  // namespace velmora::orvane

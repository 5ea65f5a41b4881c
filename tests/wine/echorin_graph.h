// The Echorin graph: the generic graph over an Echorin filter, with its
// parameter interface, and the model's sample conversions.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/echorin/win/echorin_parameters.h"
#include "filter_graph.h"
#include "reference_echorin.h"
#include "shell/win/factory_presets.h"

namespace velmora::wine_test {

class EchorinGraph : public EffectGraph<IEchorinParameters> {
 public:
  explicit EchorinGraph(GraphSetup setup = {});
};

inline HRESULT FindEchorinPins(IBaseFilter* filter, IPin** input, IPin** output) {
  return FindFilterPins(filter, input, output);
}

// The model's float output turned into the 16-bit samples the filter delivers.
std::vector<std::int16_t> ToPcm(const std::vector<float>& values);
std::vector<float> FromPcm(const std::vector<std::int16_t>& values);

}  // namespace velmora::wine_test

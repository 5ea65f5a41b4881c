/*
 * Binds the generic effect graph to the Echorin module and converts whole sample vectors between
 * the model's floats and 16-bit PCM, one element at a time through ReferenceEchorin's scalar
 * conversions.
 */
#include "echorin_graph.h"

#include "echorin_module.h"

namespace velmora::wine_test {

EchorinGraph::EchorinGraph(GraphSetup setup)
    : EffectGraph(EchorinModule::Instance(), std::move(setup)) {}

std::vector<std::int16_t> ToPcm(const std::vector<float>& values) {
  std::vector<std::int16_t> samples(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) samples[i] = ReferenceEchorin::ToPcm(values[i]);
  return samples;
}

std::vector<float> FromPcm(const std::vector<std::int16_t>& values) {
  std::vector<float> samples(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) samples[i] = ReferenceEchorin::FromPcm(values[i]);
  return samples;
}

}  // namespace velmora::wine_test

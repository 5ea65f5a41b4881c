// The Echorin graph tests' helpers: the shared assertions and the Echorin
// graph.
#pragma once

#include "echorin_graph.h"
#include "graph_assertions.h"

namespace velmora::wine_test {

// Parameters as the filter holds them.
inline EchorinBlock ReadBlock(IEchorinParameters* parameters) {
  EchorinBlock block{};
  parameters->GetParameters(block.data());
  return block;
}

}  // namespace velmora::wine_test

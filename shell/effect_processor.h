// A plug-in's streaming side as the hosts drive it: the engine call plus the
// start and stop of streaming.
#pragma once

#include "engine_call.h"

namespace velmora {

// How a plug-in moves samples from input to output.
enum class ReceiveModel {
  kSeparateWithTail,  // own output samples, one input spread over several; tail drained
  kSeparateNoTail,    // own output samples; end of stream passes at once
  kInPlace,           // the input sample is processed and delivered itself
};

class IEffectProcessor : public IEngineCall {
 public:
  virtual ~IEffectProcessor() = default;
  // Prepares the engine from the parameters and the connected formats.
  virtual HRESULT StartStreaming() = 0;
  virtual void StopStreaming() = 0;
  // From the next start of streaming on, gives the engine at once the memory
  // every setting may need, so that no change of setting while streaming
  // allocates (a host that may not allocate in its processing calls asks
  // for it; the filters do not). Effects whose settings never resize
  // anything ignore it.
  virtual void ReserveForEverySetting() {}
};

}  // namespace velmora

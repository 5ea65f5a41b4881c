// The engine call every plug-in's streaming step makes, and the two sample
// paths around it: 16-bit buffers converted through float scratch blocks, and
// float buffers handed to the engine as they are.
#pragma once

#include <cstdint>

#include "format.h"
#include "platform_types.h"
#include "scratch_block.h"

namespace velmora {

enum ProcessMode : std::int32_t {
  kProcessFirst = 0,     // first block of a discontinuous sample, or of streaming
  kProcessContinue = 1,  // any other block of input
  kProcessDrain = 2,     // no input: produce the tail
};

// Result of an engine call: negative is an error, 0 done, 1 the tail ended.
inline constexpr HRESULT kEngineDone = S_OK;
inline constexpr HRESULT kEngineTailEnded = S_FALSE;

class IEngineCall {
 public:
  // in is null and inFrames null in drain mode. Frames processed = the
  // smaller of *inFrames and *outFrames (*outFrames alone without input); on
  // return both counts hold it. Samples are interleaved, full scale is 1.0.
  virtual HRESULT ProcessFloat(ProcessMode mode, const float* in, std::uint32_t* inFrames,
                               float* out, std::uint32_t* outFrames) = 0;

  // The float blocks of the 16-bit path, kept with the engine call: the
  // streaming thread sizes them on first need and reuses them afterwards.
  struct Scratch {
    ScratchBlock in;
    ScratchBlock out;
  };
  Scratch& Int16Scratch() { return scratch_; }

 protected:
  ~IEngineCall() = default;

 private:
  Scratch scratch_;
};

// The 16-bit path: converts the input into a float scratch block, calls the
// engine, and converts its output back with truncation and saturation. The
// scratch blocks are the engine call's own (Int16Scratch); E_OUTOFMEMORY if
// one cannot be had.
HRESULT ProcessInt16(IEngineCall& engine, ProcessMode mode, const std::int16_t* in,
                     std::uint32_t* inFrames, std::int16_t* out, std::uint32_t* outFrames,
                     std::uint16_t inChannels, std::uint16_t outChannels);

// Calls the engine on raw media bytes with the path the input format asks for.
HRESULT ProcessMediaBytes(IEngineCall& engine, ProcessMode mode, const std::uint8_t* in,
                          std::uint32_t* inFrames, std::uint8_t* out, std::uint32_t* outFrames,
                          const ConnectedFormat& inFormat, const ConnectedFormat& outFormat);

}  // namespace velmora

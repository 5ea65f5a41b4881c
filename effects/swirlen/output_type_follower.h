// Which channel layout Swirlen's output samples carry while a mono input
// streams. The `Stereo` switch may change at any time; the filter then marks
// the first output sample of an input sample with a media type of the new
// layout, and everything it delivers from there on has that layout.
#pragma once

#include <cstdint>

#include "shell/format.h"

namespace velmora::swirlen {

struct OutputTypeDecision {
  // The layout of this input sample's output samples; format.channels is 0
  // while nothing is connected.
  ConnectedFormat format;
  // The first output sample must carry a media type with format.channels
  // channels: the input type with the channel count, block alignment and
  // bytes per second adjusted (ReshapeFormat).
  bool attachType = false;
};

class OutputTypeFollower {
 public:
  // At start of streaming: the connected pair. Until the switch differs, the
  // connected output type is the one in force downstream.
  void Start(const ConnectedFormat& input, const ConnectedFormat& connectedOutput);
  void Stop();

  // Once per input sample, with the current `Stereo` value. A type is
  // attached whenever the switch asks for other than the connected layout,
  // and once more when it comes back to it, so downstream always knows the
  // layout of the data it gets.
  OutputTypeDecision Decide(std::int32_t stereo);

  // The layout in force downstream (0 while stopped).
  std::uint16_t Channels() const { return inForce_.channels; }

 private:
  ConnectedFormat connected_{};
  ConnectedFormat inForce_{};
  bool monoInput_ = false;
};

// A connected format with another channel count, its block alignment and
// bytes per second recomputed.
ConnectedFormat WithChannels(const ConnectedFormat& format, std::uint16_t channels);

}  // namespace velmora::swirlen

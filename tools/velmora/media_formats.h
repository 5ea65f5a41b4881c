// The formats a filter would be connected with for a given sound file: the
// wave format block offered to its input pin, the output block derived from
// it by the plug-in's channel rule, and the filter's own checks of both, so
// the renderer refuses exactly what a filter refuses.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "shell/effect_descriptor.h"
#include "shell/format.h"

namespace velmora::cli {

using WaveFormatBlock = std::array<std::uint8_t, 16>;

// A 16-byte wave format block (tag, channels, rate, average bytes, block
// align, bits) describing a file of the given libsndfile format. Encodings
// that are not plain PCM or float get tag 0, which every filter refuses.
WaveFormatBlock BlockForSoundFile(int sndfileFormat, std::uint32_t sampleRate, int channels);

// The output channel count a plug-in's rule gives for this input.
std::uint16_t OutputChannels(ChannelRule rule, std::uint16_t inputChannels,
                             std::uint16_t monoOutputChannels);

struct NegotiatedFormats {
  ConnectedFormat input;
  ConnectedFormat output;
};

// Runs the input type check and the transform check of the effect and
// returns both connected formats. Throws RuntimeError with the reason, naming
// inputName, when the filter would refuse the file.
NegotiatedFormats NegotiateFormats(const EffectDescriptor& effect, const WaveFormatBlock& input,
                                   std::uint16_t monoOutputChannels, const std::string& inputName,
                                   const std::string& formatName);

}  // namespace velmora::cli

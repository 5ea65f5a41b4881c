// Accepted media types, the filter's copy of a connected wave format, and the
// conversion of samples between the media buffers and the engines' floats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform_types.h"

namespace velmora {

inline constexpr std::uint16_t kFormatTagPcm = 1;
inline constexpr std::uint16_t kFormatTagFloat = 3;
inline constexpr std::uint32_t kMinWaveFormatSize = 16;

// Major type "auds" (MEDIATYPE_Audio).
inline constexpr Guid kMediaTypeAudio = {
    0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// The filter's own copy of one pin's wave format, laid out as a WAVEFORMATEX.
#pragma pack(push, 2)
struct ConnectedFormat {
  std::uint16_t formatTag = 0;
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint32_t avgBytesPerSecond = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
  std::uint16_t extraSize = 0;
};
#pragma pack(pop)
static_assert(sizeof(ConnectedFormat) == 18);

// What the checks read of a media type: the major type, the temporal
// compression flag and the raw format block.
struct MediaTypeView {
  Guid majorType{};
  bool temporalCompression = false;
  const std::uint8_t* format = nullptr;
  std::uint32_t formatSize = 0;
};

// The wave fields of a format block of at least 16 bytes, read little-endian.
struct WaveFields {
  std::uint16_t formatTag;
  std::uint16_t channels;
  std::uint32_t sampleRate;
  std::uint16_t bitsPerSample;
};
WaveFields ReadWaveFields(const std::uint8_t* format);

// How a plug-in's output channel count may relate to its input's.
enum class ChannelRule {
  kAlwaysStereo,   // mono input becomes stereo output
  kMonoSelectable, // stereo stays stereo; mono goes to 1 or 2, as a setting says
  kAny,            // channel counts are not compared
  kSameAsInput,
};

bool OutputChannelsAllowed(ChannelRule rule, std::uint16_t inputChannels,
                           std::uint16_t outputChannels, std::uint16_t monoOutputChannels);

// Input type check: S_OK or E_INVALIDARG.
HRESULT CheckInputType(const MediaTypeView& input);

// Transform check of an input and output type pair: S_OK or E_INVALIDARG.
// monoOutputChannels is the channel count chosen for a mono input where the
// rule lets the user choose; it is ignored otherwise.
HRESULT CheckTransform(const MediaTypeView& input, const MediaTypeView& output, ChannelRule rule,
                       std::uint16_t monoOutputChannels = 2);

// Result of the output pin's type proposal at a position, before the type is
// built: E_UNEXPECTED with no input, E_INVALIDARG below 0, VFW_S_NO_MORE_ITEMS
// above 0, S_OK at 0.
HRESULT ProposalResult(bool inputConnected, int position);

// Rewrites a copy of the input's format block into the proposed output format
// with the given channel count: block align and average bytes follow, and the
// extra size becomes 0 when the block holds it (18 bytes or more).
void ReshapeFormat(std::uint8_t* format, std::uint32_t formatSize, std::uint16_t channels);

// Fills a ConnectedFormat from a format block of at least 16 bytes.
ConnectedFormat MakeConnectedFormat(const std::uint8_t* format);
// The format of interleaved 32-bit float samples, for hosts that hand the
// engines floats of their own.
ConnectedFormat FloatFormat(std::uint16_t channels, std::uint32_t sampleRate);

// Sample conversion of the 16-bit path.
void Int16ToFloat(const std::int16_t* in, float* out, std::size_t count);
void FloatToInt16(const float* in, std::int16_t* out, std::size_t count);
std::int16_t FloatToInt16Sample(float value);

}  // namespace velmora

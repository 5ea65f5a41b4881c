/*
 * Decides which media types the filter accepts and builds output format blocks. Every wave field
 * is read little-endian at a fixed offset: tag at 0, channels at 2, rate at 4, bits at 14.
 * CheckInputType admits mono or stereo 16-bit PCM or 32-bit float. CheckTransform then requires
 * the output to match the input's tag, bit depth and rate, and leaves the channel count to a
 * ChannelRule. ReshapeFormat and MakeConnectedFormat recompute block align and bytes per second
 * from bits and channels, so those fields of an incoming block are never reused. The rest converts
 * samples between int16 and float, and GUIDs to and from bytes.
 */
#include "format.h"

#include <cstring>

#include "little_endian.h"

namespace velmora {

namespace {

// Requiring 16 bytes keeps ReadWaveFields inside the block.
bool IsUsableAudio(const MediaTypeView& type) {
  return type.majorType == kMediaTypeAudio && !type.temporalCompression &&
         type.format != nullptr && type.formatSize >= kMinWaveFormatSize;
}

}  // namespace

WaveFields ReadWaveFields(const std::uint8_t* format) {
  // The stored average bytes (offset 8) and block align (offset 12) are skipped.
  return WaveFields{ReadLe16(format), ReadLe16(format + 2), ReadLe32(format + 4), ReadLe16(format + 14)};
}

bool OutputChannelsAllowed(ChannelRule rule, std::uint16_t inputChannels,
                           std::uint16_t outputChannels, std::uint16_t monoOutputChannels) {
  switch (rule) {
    case ChannelRule::kAlwaysStereo:
      return outputChannels == 2;
    case ChannelRule::kMonoSelectable:
      // With monoOutputChannels 1, a mono input needs 1 output channel and a stereo input still
      // needs 2.
      return inputChannels == 1 ? outputChannels == monoOutputChannels : outputChannels == 2;
    case ChannelRule::kAny:
      return true;
    case ChannelRule::kSameAsInput:
      return outputChannels == inputChannels;
  }
  // Reached only by a value outside the enumerators, which is rejected.
  return false;
}

HRESULT CheckInputType(const MediaTypeView& input) {
  if (!IsUsableAudio(input)) return E_INVALIDARG;
  const WaveFields w = ReadWaveFields(input.format);
  if (w.channels != 1 && w.channels != 2) return E_INVALIDARG;
  const bool pcm16 = w.formatTag == kFormatTagPcm && w.bitsPerSample == 16;
  const bool float32 = w.formatTag == kFormatTagFloat && w.bitsPerSample == 32;
  return (pcm16 || float32) ? S_OK : E_INVALIDARG;
}

HRESULT CheckTransform(const MediaTypeView& input, const MediaTypeView& output, ChannelRule rule,
                       std::uint16_t monoOutputChannels) {
  if (!IsUsableAudio(input) || !IsUsableAudio(output)) return E_INVALIDARG;
  const WaveFields in = ReadWaveFields(input.format);
  const WaveFields out = ReadWaveFields(output.format);
  // Only the channel count may differ between the two sides.
  if (in.formatTag != out.formatTag || in.bitsPerSample != out.bitsPerSample ||
      in.sampleRate != out.sampleRate) {
    return E_INVALIDARG;
  }
  return OutputChannelsAllowed(rule, in.channels, out.channels, monoOutputChannels) ? S_OK
                                                                                    : E_INVALIDARG;
}

HRESULT ProposalResult(bool inputConnected, int position) {
  if (!inputConnected) return E_UNEXPECTED;
  if (position < 0) return E_INVALIDARG;
  // Only position 0 has a type to propose; any later position ends the list.
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  return S_OK;
}

void ReshapeFormat(std::uint8_t* format, std::uint32_t formatSize, std::uint16_t channels) {
  const WaveFields w = ReadWaveFields(format);
  // 16-bit stereo at 44100 Hz gives block align 4 and 176400 bytes per second.
  const auto blockAlign = static_cast<std::uint16_t>((w.bitsPerSample / 8) * channels);
  WriteLe16(format + 2, channels);
  WriteLe32(format + 8, w.sampleRate * blockAlign);
  WriteLe16(format + 12, blockAlign);
  // The extra size only where the block holds all of it: an odd 17-byte
  // block offered upstream must not be written past its end.
  if (formatSize >= kMinWaveFormatSize + 2) WriteLe16(format + 16, 0);
}

ConnectedFormat MakeConnectedFormat(const std::uint8_t* format) {
  const WaveFields w = ReadWaveFields(format);
  ConnectedFormat f;
  f.formatTag = w.formatTag;
  f.channels = w.channels;
  f.sampleRate = w.sampleRate;
  f.bitsPerSample = w.bitsPerSample;
  f.blockAlign = static_cast<std::uint16_t>((w.bitsPerSample / 8) * w.channels);
  f.avgBytesPerSecond = w.sampleRate * f.blockAlign;
  f.extraSize = 0;
  return f;
}

void Int16ToFloat(const std::int16_t* in, float* out, std::size_t count) {
  constexpr float kStep = 1.0f / 32768.0f;  // exactly 2^-15
  // -32768 maps to exactly -1.0, and 32767 maps to 0.999969.
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(in[i]) * kStep;
}

std::int16_t FloatToInt16Sample(float value) {
  // Scaling in double keeps 1.0 exact at 32768, which then saturates to 32767.
  const double scaled = static_cast<double>(value) * 32768.0;
  // Saturate before truncating; NaN falls through every comparison and is
  // delivered as silence rather than as an undefined conversion.
  if (scaled >= 32767.0) return 32767;
  if (scaled <= -32768.0) return -32768;
  if (!(scaled == scaled)) return 0;
  // Truncation toward zero: 0.5 becomes 16384, and -0.00002 becomes 0.
  return static_cast<std::int16_t>(scaled);
}

void FloatToInt16(const float* in, std::int16_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out[i] = FloatToInt16Sample(in[i]);
}

void GuidToBytes(const Guid& guid, std::uint8_t out[16]) {
  // The three leading fields are little-endian and data4 is copied as is; GuidFromBytes reverses
  // this exactly.
  WriteLe32(out, guid.data1);
  WriteLe16(out + 4, guid.data2);
  WriteLe16(out + 6, guid.data3);
  std::memcpy(out + 8, guid.data4, 8);
}

Guid GuidFromBytes(const std::uint8_t in[16]) {
  Guid g{};
  g.data1 = ReadLe32(in);
  g.data2 = ReadLe16(in + 4);
  g.data3 = ReadLe16(in + 6);
  std::memcpy(g.data4, in + 8, 8);
  return g;
}

ConnectedFormat FloatFormat(std::uint16_t channels, std::uint32_t sampleRate) {
  ConnectedFormat f;
  f.formatTag = kFormatTagFloat;
  f.channels = channels;
  f.sampleRate = sampleRate;
  // Four bytes per float sample per channel; extraSize keeps its default of 0.
  f.blockAlign = static_cast<std::uint16_t>(4 * channels);
  f.avgBytesPerSecond = sampleRate * f.blockAlign;
  f.bitsPerSample = 32;
  return f;
}

}  // namespace velmora

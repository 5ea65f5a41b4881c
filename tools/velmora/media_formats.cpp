/*
 * Builds the 16-byte wave format block that describes a sound file opened with libsndfile, and
 * checks it the way an effect filter would. BlockForSoundFile maps the libsndfile subtype to a
 * format tag and bit depth and lays out the block. NegotiateFormats wraps that block as an audio
 * media type and runs the input check. It then copies the block for the output with the channel
 * count the effect's rule gives, runs the transform check, and returns both as connected formats.
 * Each refusal becomes a RuntimeError whose message names the input file.
 */
#include "media_formats.h"

#include <sndfile.h>

#include <algorithm>

#include "cli_error.h"
#include "shell/little_endian.h"

namespace velmora::cli {

namespace {

// A wave format tag with its bits per sample; {0, 0} marks a subtype that has no plain PCM or
// float form.
struct Encoding {
  std::uint16_t tag;
  std::uint16_t bits;
};

Encoding EncodingOf(int sndfileFormat) {
  // Only the subtype bits are looked at, so the container does not matter. Signed and unsigned
  // 8-bit both map to 8-bit PCM. A 24-bit WAV or AIFF gives {kFormatTagPcm, 24}.
  switch (sndfileFormat & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
      return {kFormatTagPcm, 8};
    case SF_FORMAT_PCM_16:
      return {kFormatTagPcm, 16};
    case SF_FORMAT_PCM_24:
      return {kFormatTagPcm, 24};
    case SF_FORMAT_PCM_32:
      return {kFormatTagPcm, 32};
    case SF_FORMAT_FLOAT:
      return {kFormatTagFloat, 32};
    case SF_FORMAT_DOUBLE:
      return {kFormatTagFloat, 64};
    default:
      return {0, 0};
  }
}

MediaTypeView AudioType(const WaveFormatBlock& block) {
  MediaTypeView view;
  view.majorType = kMediaTypeAudio;
  view.temporalCompression = false;
  // The view points into block rather than holding a copy, so block must outlive every use of the
  // view.
  view.format = block.data();
  view.formatSize = static_cast<std::uint32_t>(block.size());
  return view;
}

}  // namespace

WaveFormatBlock BlockForSoundFile(int sndfileFormat, std::uint32_t sampleRate, int channels) {
  const Encoding e = EncodingOf(sndfileFormat);
  // Clamping keeps the count inside the 16-bit channels field, and a negative count becomes 0.
  const auto ch = static_cast<std::uint32_t>(std::clamp(channels, 0, 0xFFFF));
  // Bytes per frame. For 24-bit stereo it is 3 * 2 = 6, so at 48000 Hz the average bytes per
  // second is 288000. For tag 0 and 0 bits both are 0.
  const std::uint32_t blockAlign = (e.bits / 8u) * ch;
  WaveFormatBlock block{};
  // Fields are little-endian at offsets 0 (tag), 2 (channels), 4 (rate), 8 (average bytes), 12
  // (block align) and 14 (bits).
  WriteLe16(block.data(), e.tag);
  WriteLe16(block.data() + 2, static_cast<std::uint16_t>(ch));
  WriteLe32(block.data() + 4, sampleRate);
  WriteLe32(block.data() + 8, sampleRate * blockAlign);
  WriteLe16(block.data() + 12, static_cast<std::uint16_t>(blockAlign));
  WriteLe16(block.data() + 14, e.bits);
  return block;
}

std::uint16_t OutputChannels(ChannelRule rule, std::uint16_t inputChannels,
                             std::uint16_t monoOutputChannels) {
  // Mono input under kMonoSelectable gives whatever monoOutputChannels holds, and every other
  // input gives 2. The return after the switch covers a value outside the listed rules.
  switch (rule) {
    case ChannelRule::kAlwaysStereo:
      return 2;
    case ChannelRule::kMonoSelectable:
      return inputChannels == 1 ? monoOutputChannels : 2;
    case ChannelRule::kAny:
    case ChannelRule::kSameAsInput:
      return inputChannels;
  }
  return 2;
}

NegotiatedFormats NegotiateFormats(const EffectDescriptor& effect, const WaveFormatBlock& input,
                                   std::uint16_t monoOutputChannels, const std::string& inputName,
                                   const std::string& formatName) {
  const MediaTypeView inputType = AudioType(input);
  if (FAILED(CheckInputType(inputType))) {
    // The block is read back to choose the message: a channel count other than 1 or 2 gets the
    // mix-down hint, and anything else gets the sample-format hint.
    const WaveFields w = ReadWaveFields(input.data());
    if (w.channels != 1 && w.channels != 2) {
      throw RuntimeError(inputName + ": " + std::to_string(w.channels) +
                         " channels; only mono and stereo input is accepted (mix down first, "
                         "e.g. 'sox " +
                         inputName + " -c 2 stereo.wav')");
    }
    throw RuntimeError(inputName + ": " + formatName +
                       " samples are not accepted; only 16-bit PCM and 32-bit float are "
                       "(convert first, e.g. 'sox " +
                       inputName +
                       " -b 16 -e signed-integer "
                       "converted.wav')");
  }

  // The output starts as a copy of the input, so rate and sample encoding carry over; only the
  // channel count is handed to ReshapeFormat.
  WaveFormatBlock output = input;
  const std::uint16_t inputChannels = ReadWaveFields(input.data()).channels;
  const std::uint16_t outputChannels =
      OutputChannels(effect.channelRule, inputChannels, monoOutputChannels);
  ReshapeFormat(output.data(), static_cast<std::uint32_t>(output.size()), outputChannels);
  if (FAILED(
          CheckTransform(inputType, AudioType(output), effect.channelRule, monoOutputChannels))) {
    throw RuntimeError(std::string(effect.name) + " cannot turn " + std::to_string(inputChannels) +
                       "-channel input into " + std::to_string(outputChannels) + "-channel output");
  }
  // Both connected formats are built only after both checks have passed.
  return {MakeConnectedFormat(input.data()), MakeConnectedFormat(output.data())};
}

}  // namespace velmora::cli

// The media-type checks of the pins, on whatever a connecting filter offers:
// the major type, the compression flag and format blocks of any size. A type
// that passes the input check is then reshaped and copied as the output pin
// and the filter do, and both must still pass.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "shell/format.h"

namespace {

using namespace velmora;

// First byte: flags (major type not audio, compressed, for either pin; mono
// output); second: where the rest splits into the input's and the output's
// format blocks.
struct Offer {
  MediaTypeView input, output;
  std::vector<std::uint8_t> inputBlock, outputBlock;
};

Offer Read(const std::uint8_t* data, std::size_t size) {
  Offer offer;
  const std::uint8_t flags = data[0];
  const std::size_t rest = size - 2;
  const std::size_t split = (static_cast<std::size_t>(data[1]) * rest) / 255;
  offer.inputBlock.assign(data + 2, data + 2 + split);
  offer.outputBlock.assign(data + 2 + split, data + size);
  for (auto [view, block, bit] : {std::tuple{&offer.input, &offer.inputBlock, 0},
                                  std::tuple{&offer.output, &offer.outputBlock, 1}}) {
    view->majorType = (flags >> bit) & 1 ? Guid{} : kMediaTypeAudio;
    view->temporalCompression = ((flags >> (2 + bit)) & 1) != 0;
    view->format = block->empty() ? nullptr : block->data();
    view->formatSize = static_cast<std::uint32_t>(block->size());
  }
  return offer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  Offer offer = Read(data, size);
  const std::uint16_t mono = (data[0] & 0x10) ? 1 : 2;
  for (ChannelRule rule : {ChannelRule::kAlwaysStereo, ChannelRule::kMonoSelectable,
                           ChannelRule::kAny, ChannelRule::kSameAsInput}) {
    (void)CheckTransform(offer.input, offer.output, rule, mono);
  }
  if (CheckInputType(offer.input) != S_OK) return 0;

  // The output pin proposes the input's block with its own channel count.
  const WaveFields in = ReadWaveFields(offer.input.format);
  std::vector<std::uint8_t> proposed = offer.inputBlock;
  const std::uint16_t channels = in.channels == 1 ? mono : in.channels;
  ReshapeFormat(proposed.data(), static_cast<std::uint32_t>(proposed.size()), channels);
  MediaTypeView output = offer.input;
  output.format = proposed.data();
  fuzz::Require(CheckInputType(output) == S_OK, "a reshaped accepted type is accepted");
  const ChannelRule rule = in.channels == 1 ? ChannelRule::kMonoSelectable : ChannelRule::kSameAsInput;
  fuzz::Require(CheckTransform(offer.input, output, rule, mono) == S_OK,
                "the proposed output passes the transform check");

  const ConnectedFormat copy = MakeConnectedFormat(offer.input.format);
  fuzz::Require(copy.channels == in.channels && copy.sampleRate == in.sampleRate,
                "the filter's copy keeps the wave fields");
  return 0;
}

/*
 * Checks the shell's audio format rules: which input media types are accepted, which input and
 * output pairs a transform allows under each channel rule, the result codes for proposing an
 * output type, how a format block is reshaped to stereo and copied with its derived fields
 * recomputed, and the conversions between 16-bit and float samples. TypeBuilder packs an 18-byte
 * wave format block (tag at offset 0, channels 2, rate 4, average bytes 8, block align 12, bits
 * 14, extra size 16) and an audio view that points at it. Each test may change the block or the
 * view before handing it to the function under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "shell/format.h"

namespace velmora {
namespace {

struct TypeBuilder {
  // Bytes 16 and 17 (the extra size) stay zero unless a test sets them.
  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(18, 0);
  MediaTypeView view;

  TypeBuilder(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    std::memcpy(block.data(), &tag, 2);
    std::memcpy(block.data() + 2, &channels, 2);
    std::memcpy(block.data() + 4, &rate, 4);
    // Example: 44100 Hz, 2 channels, 16 bits gives 44100 * 2 * 16 / 8 = 176400 bytes per second.
    const std::uint32_t avg = rate * channels * bits / 8;
    std::memcpy(block.data() + 8, &avg, 4);
    // Example: 2 channels of 16 bits gives 2 * 16 / 8 = 4 bytes per frame.
    const auto align = static_cast<std::uint16_t>(channels * bits / 8);
    std::memcpy(block.data() + 12, &align, 2);
    std::memcpy(block.data() + 14, &bits, 2);
    view.majorType = kMediaTypeAudio;
    Refresh();
  }
  // Re-points the view after every change, because resizing the block can move its data and
  // changes its size.
  void Refresh() {
    view.format = block.data();
    view.formatSize = static_cast<std::uint32_t>(block.size());
  }
  // Refreshes on each dereference, so a block that was cut short is seen with its new size.
  const MediaTypeView& operator*() { Refresh(); return view; }
};

// As the cases show, tag 1 passes only at 16 bits and tag 3 only at 32 bits; tag 0xFFFE is
// refused; only 1 or 2 channels pass; rates from 8000 to 192000 all pass.
TEST(InputTypeCheck, AcceptsOnly16BitPcmAndFloatMonoOrStereo) {
  EXPECT_EQ(CheckInputType(*TypeBuilder(1, 1, 44100, 16)), S_OK);
  EXPECT_EQ(CheckInputType(*TypeBuilder(1, 2, 8000, 16)), S_OK);
  EXPECT_EQ(CheckInputType(*TypeBuilder(3, 2, 192000, 32)), S_OK);
  EXPECT_EQ(CheckInputType(*TypeBuilder(1, 2, 44100, 8)), E_INVALIDARG);
  EXPECT_EQ(CheckInputType(*TypeBuilder(1, 2, 44100, 24)), E_INVALIDARG);
  EXPECT_EQ(CheckInputType(*TypeBuilder(1, 2, 44100, 32)), E_INVALIDARG);
  EXPECT_EQ(CheckInputType(*TypeBuilder(3, 2, 44100, 64)), E_INVALIDARG);
  EXPECT_EQ(CheckInputType(*TypeBuilder(0xFFFE, 2, 44100, 16)), E_INVALIDARG);
  EXPECT_EQ(CheckInputType(*TypeBuilder(1, 3, 44100, 16)), E_INVALIDARG);
  EXPECT_EQ(CheckInputType(*TypeBuilder(1, 0, 44100, 16)), E_INVALIDARG);
}

TEST(InputTypeCheck, RefusesShortBlocksCompressionAndOtherMajorTypes) {
  TypeBuilder shortBlock(1, 2, 44100, 16);
  // Fourteen bytes end just before the bits field at offset 14.
  shortBlock.block.resize(14);
  EXPECT_EQ(CheckInputType(*shortBlock), E_INVALIDARG);

  TypeBuilder compressed(1, 2, 44100, 16);
  compressed.view.temporalCompression = true;
  EXPECT_EQ(CheckInputType(*compressed), E_INVALIDARG);

  TypeBuilder video(1, 2, 44100, 16);
  video.view.majorType.data1 = 0x73646976;  // "vids"
  EXPECT_EQ(CheckInputType(*video), E_INVALIDARG);

  TypeBuilder noFormat(1, 2, 44100, 16);
  // A copy of the view is taken so the null pointer is not replaced again by the builder's
  // Refresh.
  MediaTypeView view = *noFormat;
  view.format = nullptr;
  EXPECT_EQ(CheckInputType(view), E_INVALIDARG);
}

// Under kAlwaysStereo the output must have two channels at the input's rate, tag and bit depth,
// whatever the input's channel count.
TEST(TransformCheck, StereoOutputOnlyAtTheSameRateAndSampleFormat) {
  TypeBuilder monoIn(1, 1, 22050, 16);
  EXPECT_EQ(CheckTransform(*monoIn, *TypeBuilder(1, 2, 22050, 16), ChannelRule::kAlwaysStereo),
            S_OK);
  EXPECT_EQ(CheckTransform(*monoIn, *TypeBuilder(1, 1, 22050, 16), ChannelRule::kAlwaysStereo),
            E_INVALIDARG);
  EXPECT_EQ(CheckTransform(*monoIn, *TypeBuilder(1, 2, 44100, 16), ChannelRule::kAlwaysStereo),
            E_INVALIDARG);
  EXPECT_EQ(CheckTransform(*monoIn, *TypeBuilder(3, 2, 22050, 32), ChannelRule::kAlwaysStereo),
            E_INVALIDARG);
}

// kSameAsInput needs equal channel counts and kAny takes any pair. With kMonoSelectable, a last
// argument of 1 passes only mono into mono, and 2 lets mono go to stereo.
TEST(TransformCheck, ChannelRulesOfThePlugIns) {
  TypeBuilder monoIn(3, 1, 48000, 32);
  TypeBuilder stereoIn(3, 2, 48000, 32);
  TypeBuilder monoOut(3, 1, 48000, 32);
  TypeBuilder stereoOut(3, 2, 48000, 32);
  EXPECT_EQ(CheckTransform(*monoIn, *monoOut, ChannelRule::kSameAsInput), S_OK);
  EXPECT_EQ(CheckTransform(*monoIn, *stereoOut, ChannelRule::kSameAsInput), E_INVALIDARG);
  EXPECT_EQ(CheckTransform(*stereoIn, *monoOut, ChannelRule::kAny), S_OK);
  EXPECT_EQ(CheckTransform(*monoIn, *monoOut, ChannelRule::kMonoSelectable, 1), S_OK);
  EXPECT_EQ(CheckTransform(*monoIn, *stereoOut, ChannelRule::kMonoSelectable, 1), E_INVALIDARG);
  EXPECT_EQ(CheckTransform(*monoIn, *stereoOut, ChannelRule::kMonoSelectable, 2), S_OK);
  EXPECT_EQ(CheckTransform(*stereoIn, *monoOut, ChannelRule::kMonoSelectable, 1), E_INVALIDARG);
}

TEST(OutputProposal, PositionsAndTheStereoShape) {
  // The false first argument gives E_UNEXPECTED and a negative position is refused. Only position
  // 0 yields a type; position 1 already reports no more items.
  EXPECT_EQ(ProposalResult(false, 0), E_UNEXPECTED);
  EXPECT_EQ(ProposalResult(true, -1), E_INVALIDARG);
  EXPECT_EQ(ProposalResult(true, 1), VFW_S_NO_MORE_ITEMS);
  EXPECT_EQ(ProposalResult(true, 0), S_OK);

  TypeBuilder mono(1, 1, 22050, 16);
  mono.block[16] = 7;  // a stray extra size
  // Trace for 22050 Hz, 16 bits: two channels give a block align of 2 * 16 / 8 = 4 and 22050 * 4 =
  // 88200 bytes per second. The stray extra size of 7 is cleared to 0.
  ReshapeFormat(mono.block.data(), 18, 2);
  const ConnectedFormat f = MakeConnectedFormat(mono.block.data());
  EXPECT_EQ(f.channels, 2);
  EXPECT_EQ(f.blockAlign, 4);
  EXPECT_EQ(f.avgBytesPerSecond, 88200u);
  EXPECT_EQ(mono.block[16], 0);
  std::uint16_t align = 0;
  std::memcpy(&align, mono.block.data() + 12, 2);
  EXPECT_EQ(align, 4);

  // A 17-byte block has no room for the extra size: nothing past it is written.
  TypeBuilder odd(1, 1, 22050, 16);
  // The 0xAB marker sits just past a 17-byte block and must survive the reshape.
  odd.block[17] = 0xAB;
  ReshapeFormat(odd.block.data(), 17, 2);
  EXPECT_EQ(MakeConnectedFormat(odd.block.data()).channels, 2);
  EXPECT_EQ(odd.block[17], 0xAB);
}

// The stored average of 1 and align of 99 are ignored. 2 channels of 32 bits give an align of 8
// and 44100 * 8 = 352800 bytes per second, and the extra size is reported as 0 even though the
// block holds 5.
TEST(ConnectedFormatCopy, RecomputesDerivedFields) {
  TypeBuilder odd(3, 2, 44100, 32);
  const std::uint32_t wrongAvg = 1;
  std::memcpy(odd.block.data() + 8, &wrongAvg, 4);
  odd.block[12] = 99;
  odd.block[16] = 5;
  const ConnectedFormat f = MakeConnectedFormat(odd.block.data());
  EXPECT_EQ(f.formatTag, 3);
  EXPECT_EQ(f.blockAlign, 8);
  EXPECT_EQ(f.avgBytesPerSecond, 352800u);
  EXPECT_EQ(f.extraSize, 0);
}

TEST(SampleConversion, SixteenBitToFloatIsExact) {
  // The scale is 1/32768: 32767 maps to 32767/32768 = 0.999969482421875, and 1 maps to 2^-15 =
  // 0.000030517578125, both exact in float.
  const std::int16_t in[] = {-32768, 32767, 1, 0};
  float out[4];
  Int16ToFloat(in, out, 4);
  EXPECT_EQ(out[0], -1.0f);
  EXPECT_EQ(out[1], 0.999969482421875f);
  EXPECT_EQ(out[2], 0.000030517578125f);
  EXPECT_EQ(out[3], 0.0f);
}

// The cases fit multiplying by 32768, cutting toward zero and then clamping. 1.0 gives 32768,
// clamped to 32767; 0.99999 gives 32767.67, cut to 32767; -0.00001 gives -0.33, cut to 0; 0.5 +
// 1/65536 gives 16384.5, cut to 16384.
TEST(SampleConversion, FloatToSixteenBitTruncatesAndSaturates) {
  EXPECT_EQ(FloatToInt16Sample(1.0f), 32767);
  EXPECT_EQ(FloatToInt16Sample(-1.0f), -32768);
  EXPECT_EQ(FloatToInt16Sample(0.99999f), 32767);
  EXPECT_EQ(FloatToInt16Sample(-0.00001f), 0);
  EXPECT_EQ(FloatToInt16Sample(3.0f), 32767);
  EXPECT_EQ(FloatToInt16Sample(-3.0f), -32768);
  EXPECT_EQ(FloatToInt16Sample(0.5f + 1.0f / 65536.0f), 16384);
  EXPECT_EQ(FloatToInt16Sample(-0.5f - 1.0f / 65536.0f), -16384);
}

TEST(SampleConversion, NonFiniteValuesNeverWrap) {
  EXPECT_EQ(FloatToInt16Sample(std::numeric_limits<float>::infinity()), 32767);
  EXPECT_EQ(FloatToInt16Sample(-std::numeric_limits<float>::infinity()), -32768);
  // NaN gives 0, and the infinities give the clamp ends.
  EXPECT_EQ(FloatToInt16Sample(std::nanf("")), 0);
}

}  // namespace
}  // namespace velmora

// Bad input: null pointers, samples that end in a partial frame, empty
// samples.
#include <dshow.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "echorin_module.h"
#include "graph_test_support.h"

namespace velmora::wine_test {
namespace {

using Getter = HRESULT (IEchorinParameters::*)(int*);
// Turns each field entry of the list macro into the address of its getter, so kGetters follows the
// list's order.
#define VELMORA_GETTER(index, name) &IEchorinParameters::Get##name,
// One getter per field. The test calls each of them with a null out-pointer.
const Getter kGetters[14] = {VELMORA_ECHORIN_FIELDS(VELMORA_GETTER)};
#undef VELMORA_GETTER

// Null out-pointers must be refused with E_POINTER on the parameter, persistence and program
// interfaces, and the settings must be left as they were.
TEST(BadInput, NullPointersGiveEPointer) {
  ComPtr<IBaseFilter> filter;
  ASSERT_HR(S_OK, EchorinModule::Instance().CreateFilter(filter.Put()));
  const auto p = filter.As<IEchorinParameters>(IID_IEchorinParameters);
  const auto persist = filter.As<IPersistStream>(IID_IPersistStream);
  const auto programs = filter.As<IFactoryPresets>(IID_IFactoryPresets);
  ASSERT_TRUE(p && persist && programs);
  for (int field = 0; field < 14; ++field) {
    // Calls the getter through a pointer to member, since the getters share one signature.
    EXPECT_HR(E_POINTER, ((*p).*kGetters[field])(nullptr)) << "getter of field " << field;
  }
  EXPECT_HR(E_POINTER, p->GetParameters(nullptr));
  EXPECT_HR(E_POINTER, persist->Save(nullptr, TRUE));
  EXPECT_HR(E_POINTER, programs->GetCount(nullptr));
  // Nothing changed on the way.
  EXPECT_EQ(ReadBlock(p.Get()), kDefaultProgram);
}

// Each case gives a format, a count of whole frames and how many stray bytes follow them.
struct PartialCase {
  const char* name;
  MediaType type;
  long frames;
  long extraBytes;
};

TEST(BadInput, APartialFrameAtTheEndIsDropped) {
  const PartialCase cases[] = {{"stereo 16-bit", Pcm16(2, 44100), 100, 3},
                               {"mono 16-bit", Pcm16(1, 44100), 100, 1},
                               {"stereo float", Float32(2, 44100), 50, 7},
                               {"mono float", Float32(1, 44100), 60, 2}};
  for (const PartialCase& c : cases) {
    GraphSetup setup;
    setup.input = c.type;
    const WORD channels = c.type.Wave()->nChannels;
    const WORD bytesPerSample = static_cast<WORD>(c.type.Wave()->wBitsPerSample / 8);
    EchorinGraph g(std::move(setup));
    ASSERT_GRAPH(g);
    ASSERT_HR(S_OK, g.ConnectAll());
    ASSERT_HR(S_OK, g.Run());

    // Bytes of the whole frames: stereo 16-bit with 100 frames is 400, and three stray bytes make
    // 403.
    const long whole = c.frames * channels * bytesPerSample;
    std::vector<BYTE> bytes(static_cast<std::size_t>(whole + c.extraBytes));
    std::vector<float> model(static_cast<std::size_t>(c.frames * channels));
    if (bytesPerSample == 2) {
      const std::vector<std::int16_t> samples = Noise16(model.size(), 8, 20000);
      std::memcpy(bytes.data(), samples.data(), static_cast<std::size_t>(whole));
      model = FromPcm(samples);
    } else {
      model = NoiseFloat(model.size(), 8, 0.5f);
      std::memcpy(bytes.data(), model.data(), static_cast<std::size_t>(whole));
    }
    // The stray bytes get a nonzero value, so that taking them in would change the output.
    for (long i = 0; i < c.extraBytes; ++i) bytes[static_cast<std::size_t>(whole + i)] = 0x7F;
    ASSERT_HR(S_OK, g.PushBytes(bytes, TimedSpec(0, c.frames, 44100, true))) << c.name;

    const std::vector<ReceivedSample> out = g.sink->Samples();
    ASSERT_EQ(out.size(), 1u) << c.name;
    // The output is expected as two channels whatever the input, so 100 mono 16-bit frames must
    // come out as 400 bytes.
    EXPECT_EQ(out[0].bytes.size(), static_cast<std::size_t>(c.frames * 2 * bytesPerSample))
        << c.name;
    // The reference runs only the whole frames, as a discontinuous first block, and the filter's
    // output must match it.
    ReferenceEchorin reference(kDefaultProgram, 44100, channels);
    reference.Start();
    const std::vector<float> expected =
        RunModel(reference, {{model, true}}, channels, 1 << 20, false);
    if (bytesPerSample == 2) {
      EXPECT_TRUE(SamePcm(ToPcm(expected), g.Output16())) << c.name;
    } else {
      EXPECT_TRUE(SameFloat(expected, g.OutputFloat())) << c.name;
    }
  }
}

TEST(BadInput, AnEmptySampleIsDeliveredAsAnEmptySampleWithItsTimes) {
  GraphSetup setup;
  setup.input = Pcm16(2, 44100);
  EchorinGraph g(std::move(setup));
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.ConnectAll());
  ASSERT_HR(S_OK, g.Run());
  const SampleSpec empty = TimedSpec(0, 0, 44100, true);
  // An empty sample must come out as one empty sample that keeps its start time and discontinuity
  // flag.
  ASSERT_HR(S_OK, g.PushBytes({}, empty));
  const std::vector<ReceivedSample> out = g.sink->Samples();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0].bytes.empty());
  EXPECT_TRUE(out[0].TimeValid());
  EXPECT_EQ(out[0].start, empty.start);
  EXPECT_TRUE(out[0].discontinuity);

  // The stream goes on as if the empty sample had not been there.
  const std::vector<std::int16_t> in = Noise16(500 * 2, 12, 20000);
  // The next sample is pushed without a discontinuity. The output must equal a fresh model run on
  // it alone as a continuing block, which shows the empty sample left no trace in the state.
  ASSERT_HR(S_OK, g.Push16(in, TimedSpec(0, 500, 44100, false)));
  ReferenceEchorin model(kDefaultProgram, 44100, 2);
  model.Start();
  EXPECT_TRUE(
      SamePcm(ToPcm(RunModel(model, {{FromPcm(in), false}}, 2, 1 << 20, false)), g.Output16()));
}

}  // namespace
}  // namespace velmora::wine_test

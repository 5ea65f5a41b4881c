// Changing the input format while the output stays connected: a type the
// filter can transform to the current output connects at once; any other is
// offered, made stereo, to the downstream pin, whose QueryAccept decides.
#include <dshow.h>
#include <gtest/gtest.h>
#include <windows.h>

#include "graph_test_support.h"

namespace velmora::wine_test {
namespace {

// Connected stereo 16-bit 44100 Hz on both sides, then the input
// disconnected again (the output stays connected).
void ConnectThenDropInput(EchorinGraph& g) {
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.ConnectAll());
  ASSERT_HR(S_OK, g.DisconnectInput());
  ASSERT_TRUE(g.sink->Pin().IsConnected());
}

// After the input is dropped, the source switches to stereo 16-bit at 48000 Hz, which must connect
// while the sink stays connected. Every QueryAccept call the sink recorded is scanned for the one
// carrying the new rate.
TEST(FormatChange, OtherRateIsAcceptedWhenTheDownstreamPinAcceptsIt) {
  EchorinGraph g;
  ConnectThenDropInput(g);
  g.source->SetType(Pcm16(2, 48000));
  ASSERT_HR(S_OK, g.ConnectInput());

  bool offered = false;
  for (const auto& [type, answer] : g.sink->QueryAcceptCalls()) {
    const WAVEFORMATEX* w = type.Wave();
    if (w != nullptr && w->nSamplesPerSec == 48000) {
      offered = true;
      // Two channels of 16 bits make a 4-byte block, and 48000 frames times 4 bytes gives 192000
      // bytes per second.
      EXPECT_EQ(FieldsOf(*w), (WaveFields{WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16}));
      EXPECT_HR(S_OK, answer);
    }
  }
  EXPECT_TRUE(offered) << "the new type never reached the downstream pin's QueryAccept";
  EXPECT_TRUE(g.sink->Pin().IsConnected()) << "the output did not stay connected";
  ComPtr<IPin> peer;
  // The filter's own output pin must still report a peer, not just the sink's pin.
  EXPECT_HR(S_OK, g.output->ConnectedTo(peer.Put()));
  WAVEFORMATEX format[2]{};
  // GetFormat fills an array of two formats, and slot 0 must already carry the new rate.
  ASSERT_HR(S_OK, g.parameters->GetFormat(0, format));
  EXPECT_EQ(format[0].nSamplesPerSec, 48000u);
}

// The sink refuses every QueryAccept, so the float type must fail to connect. The last call the
// sink recorded must be that float type, answered with S_FALSE.
TEST(FormatChange, DownstreamRefusalRefusesTheInput) {
  EchorinGraph g;
  ConnectThenDropInput(g);
  g.sink->SetRefuseQueryAccept(true);
  g.source->SetType(Float32(2, 44100));
  const HRESULT hr = g.ConnectInput();
  EXPECT_TRUE(FAILED(hr)) << Hex(hr);
  ComPtr<IPin> peer;
  // VFW_E_NOT_CONNECTED shows that the failed attempt left no half-made input connection.
  EXPECT_HR(VFW_E_NOT_CONNECTED, g.input->ConnectedTo(peer.Put()));
  const auto calls = g.sink->QueryAcceptCalls();
  ASSERT_FALSE(calls.empty()) << "the downstream pin was not asked";
  EXPECT_EQ(calls.back().first.Wave()->wFormatTag, WAVE_FORMAT_IEEE_FLOAT);
  EXPECT_HR(S_FALSE, calls.back().second);
}

// The sink accepts only float types. Mono float at 48000 Hz must be offered as two channels:
// 4-byte samples make an 8-byte block, and 48000 times 8 is 384000 bytes per second.
TEST(FormatChange, MonoOfAnotherFormatIsOfferedDownstreamAsStereo) {
  EchorinGraph g;
  ConnectThenDropInput(g);
  g.sink->SetAccepts([](const AM_MEDIA_TYPE& type) {
    // The size is checked first so that pbFormat is read only when it holds at least a 16-byte
    // wave header.
    return type.cbFormat >= 16 &&
           reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat)->wFormatTag ==
               WAVE_FORMAT_IEEE_FLOAT;
  });
  g.source->SetType(Float32(1, 48000));
  ASSERT_HR(S_OK, g.ConnectInput());
  const auto calls = g.sink->QueryAcceptCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(FieldsOf(*calls.back().first.Wave()),
            (WaveFields{WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 384000, 8, 32}));
}

// Mono 16-bit at the current rate connects even though the sink refuses every QueryAccept. The
// filter then keeps one channel, and its streamed output must match the reference model within
// SamePcm's one-step tolerance.
TEST(FormatChange, TransformableInputConnectsWithoutAskingDownstreamAndStreams) {
  EchorinGraph g;
  ConnectThenDropInput(g);
  g.sink->SetRefuseQueryAccept(true);
  g.source->SetType(Pcm16(1, 44100));
  ASSERT_HR(S_OK, g.ConnectInput());
  WAVEFORMATEX format[2]{};
  ASSERT_HR(S_OK, g.parameters->GetFormat(0, format));
  EXPECT_EQ(format[0].nChannels, 1);

  ASSERT_HR(S_OK, g.Run());
  const std::vector<std::int16_t> in = Noise16(3000, 21, 25000);
  ASSERT_HR(S_OK, g.Push16(in, TimedSpec(0, 3000, 44100, true)));
  // The model runs at the pushed rate with one channel, matching the input that was connected.
  ReferenceEchorin model(kDefaultProgram, 44100, 1);
  model.Start();
  EXPECT_TRUE(
      SamePcm(ToPcm(RunModel(model, {{FromPcm(in), true}}, 1, 1 << 20, false)), g.Output16()));
}

}  // namespace
}  // namespace velmora::wine_test

// Which input types connect, what the output pin proposes and accepts, the
// pins themselves, the connected formats and the output allocator.
#include <dshow.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "graph_test_support.h"

namespace velmora::wine_test {
namespace {

// One input format that must connect; name becomes the test's suffix, and the other fields go into
// MakeWaveType.
struct AcceptedCase {
  const char* name;
  WORD tag;
  WORD channels;
  WORD bits;
  DWORD rate;
};

class AcceptedInput : public ::testing::TestWithParam<AcceptedCase> {};

// Both pins connect, the sink sees exactly one type, and that type is stereo with the input's tag,
// rate and bit depth.
TEST_P(AcceptedInput, ConnectsAndDeliversStereoOfTheSameSampleFormat) {
  const AcceptedCase& c = GetParam();
  GraphSetup setup;
  setup.input =
      MakeWaveType({.tag = c.tag, .channels = c.channels, .rate = c.rate, .bits = c.bits});
  EchorinGraph g(std::move(setup));
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.ConnectInput());
  ASSERT_HR(S_OK, g.ConnectOutput());

  const std::vector<MediaType> types = g.sink->ConnectedTypes();
  ASSERT_EQ(types.size(), 1u);
  const WAVEFORMATEX* out = types[0].Wave();
  ASSERT_NE(out, nullptr);
  // Output frames are stereo, so e.g. 32-bit float gives 32 / 8 * 2 = 8 bytes, and at 48000 Hz
  // 384000 bytes per second.
  const WORD align = static_cast<WORD>(c.bits / 8 * 2);
  EXPECT_EQ(FieldsOf(*out), (WaveFields{c.tag, 2, c.rate, c.rate * align, align, c.bits}));
  EXPECT_EQ(types[0].Get().majortype, MEDIATYPE_Audio);

  // Index 0 reports the stored input format and index 1 the output format; both calls write into
  // format, and the test reads format[0] each time.
  WAVEFORMATEX format[2]{};
  ASSERT_HR(S_OK, g.parameters->GetFormat(0, format));
  // The input's own alignment, e.g. 16-bit mono gives 2 bytes and 88200 bytes per second at 44100
  // Hz.
  const WORD inAlign = static_cast<WORD>(c.bits / 8 * c.channels);
  EXPECT_EQ(FieldsOf(format[0]),
            (WaveFields{c.tag, c.channels, c.rate, c.rate * inAlign, inAlign, c.bits}));
  EXPECT_EQ(format[0].cbSize, 0);
  ASSERT_HR(S_OK, g.parameters->GetFormat(1, format));
  EXPECT_EQ(FieldsOf(format[0]), (WaveFields{c.tag, 2, c.rate, c.rate * align, align, c.bits}));
}

// Covers 16-bit PCM and 32-bit float, mono and stereo, at rates from 8000 to 192000 Hz.
INSTANTIATE_TEST_SUITE_P(
    Formats, AcceptedInput,
    ::testing::Values(AcceptedCase{"Pcm16Mono", WAVE_FORMAT_PCM, 1, 16, 44100},
                      AcceptedCase{"Pcm16Stereo", WAVE_FORMAT_PCM, 2, 16, 44100},
                      AcceptedCase{"FloatMono", WAVE_FORMAT_IEEE_FLOAT, 1, 32, 48000},
                      AcceptedCase{"FloatStereo", WAVE_FORMAT_IEEE_FLOAT, 2, 32, 48000},
                      AcceptedCase{"Pcm16Mono8000", WAVE_FORMAT_PCM, 1, 16, 8000},
                      AcceptedCase{"FloatStereo192000", WAVE_FORMAT_IEEE_FLOAT, 2, 32, 192000}),
    [](const auto& p) { return std::string(p.param.name); });

// A WaveSpec the input pin must refuse; fields not named in a case keep WaveSpec's defaults.
struct RefusedCase {
  const char* name;
  WaveSpec details;
};

class RefusedInput : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedInput, IsRefusedByTheInputPin) {
  GraphSetup setup;
  setup.input = MakeWaveType(GetParam().details);
  // Copied before setup is moved into the graph, so the same type can be offered to QueryAccept
  // afterwards.
  const MediaType offered = setup.input;
  EchorinGraph g(std::move(setup));
  ASSERT_GRAPH(g);

  const ULONG referencesBefore = g.source->References();
  const HRESULT connected = g.ConnectInput();
  EXPECT_TRUE(FAILED(connected)) << Hex(connected);
  // A refused connection leaves the upstream pin's references as they were.
  EXPECT_EQ(g.source->References(), referencesBefore);
  const HRESULT answer = g.source->LastReceiveConnectionResult();
  // The source records what the input pin answered to ReceiveConnection; either of these two
  // refusals is allowed.
  EXPECT_TRUE(answer == VFW_E_TYPE_NOT_ACCEPTED || answer == E_INVALIDARG) << Hex(answer);
  EXPECT_NE(g.input->QueryAccept(offered.Ptr()), S_OK);

  ComPtr<IPin> peer;
  // After a refusal, neither the pin nor the parameter interface may report a connection.
  EXPECT_HR(VFW_E_NOT_CONNECTED, g.input->ConnectedTo(peer.Put()));
  WAVEFORMATEX format[2]{};
  EXPECT_HR(VFW_E_NOT_CONNECTED, g.parameters->GetFormat(0, format));
}

// Refuses 8-, 24- and 32-bit PCM, 16- and 64-bit float, the extensible tag, three and six
// channels, a 14-byte format block, temporal compression and a non-audio major type.
INSTANTIATE_TEST_SUITE_P(
    Formats, RefusedInput,
    ::testing::Values(
        RefusedCase{"Pcm8", {.tag = WAVE_FORMAT_PCM, .channels = 2, .bits = 8}},
        RefusedCase{"Pcm24", {.tag = WAVE_FORMAT_PCM, .channels = 2, .bits = 24}},
        RefusedCase{"Pcm32", {.tag = WAVE_FORMAT_PCM, .channels = 2, .bits = 32}},
        RefusedCase{"Float64", {.tag = WAVE_FORMAT_IEEE_FLOAT, .channels = 2, .bits = 64}},
        RefusedCase{"Float16Bits", {.tag = WAVE_FORMAT_IEEE_FLOAT, .channels = 2, .bits = 16}},
        RefusedCase{"Extensible",
                    {.tag = WAVE_FORMAT_EXTENSIBLE,
                     .channels = 2,
                     .bits = 16,
                     .formatBytes = sizeof(WAVEFORMATEXTENSIBLE)}},
        RefusedCase{"ThreeChannels", {.tag = WAVE_FORMAT_PCM, .channels = 3, .bits = 16}},
        RefusedCase{"SixChannelsFloat", {.tag = WAVE_FORMAT_IEEE_FLOAT, .channels = 6, .bits = 32}},
        RefusedCase{"FourteenByteFormat",
                    {.tag = WAVE_FORMAT_PCM, .channels = 2, .bits = 16, .formatBytes = 14}},
        RefusedCase{
            "TemporallyCompressed",
            {.tag = WAVE_FORMAT_PCM, .channels = 2, .bits = 16, .temporalCompression = true}},
        RefusedCase{
            "NotAudio",
            {.tag = WAVE_FORMAT_PCM, .channels = 2, .bits = 16, .majorType = MEDIATYPE_Video}}),
    [](const auto& p) { return std::string(p.param.name); });

// A bare 16-bit block of 16 bytes (two short of a full WAVEFORMATEX) is accepted, and the subtype
// is not checked: GUID_NULL, or PCM on a float format, still connect.
TEST(Connection, SixteenByteFormatBlockAndAnySubtypeAreAccepted) {
  for (const WaveSpec& details :
       {WaveSpec{.channels = 2, .bits = 16, .formatBytes = 16},
        WaveSpec{.channels = 1, .bits = 16, .subtype = GUID_NULL, .explicitSubtype = true},
        WaveSpec{.tag = WAVE_FORMAT_IEEE_FLOAT,
        .channels = 2,
        .bits = 32,
        .subtype = MEDIASUBTYPE_PCM,
        .explicitSubtype = true}}) {
    GraphSetup setup;
    setup.input = MakeWaveType(details);
    // Taken before setup is moved away, so the failure messages can still name the type.
    const std::string description = setup.input.Describe();
    EchorinGraph g(std::move(setup));
    ASSERT_GRAPH(g);
    EXPECT_HR(S_OK, g.ConnectInput()) << description;
    EXPECT_HR(S_OK, g.ConnectOutput()) << description;
  }
}

TEST(Connection, MonoAt22050GivesStereoAt22050AndRefusesOtherOutputs) {
  GraphSetup setup;
  setup.input = Pcm16(1, 22050);
  EchorinGraph g(std::move(setup));
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.ConnectInput());

  // Mono, another rate and another sample format are each refused, and each failed attempt leaves
  // the sink unconnected so the next attempt starts clean.
  for (const MediaType& wrong : {Pcm16(1, 22050), Pcm16(2, 44100), Float32(2, 22050)}) {
    const HRESULT hr = g.ConnectOutput(wrong.Ptr());
    EXPECT_TRUE(FAILED(hr)) << wrong.Describe() << " gave " << Hex(hr);
    EXPECT_FALSE(g.sink->Pin().IsConnected()) << wrong.Describe();
  }
  const MediaType stereo = Pcm16(2, 22050);
  ASSERT_HR(S_OK, g.ConnectOutput(stereo.Ptr()));
  const std::vector<MediaType> types = g.sink->ConnectedTypes();
  ASSERT_EQ(types.size(), 1u);
  // 22050 frames of 4 bytes (2 channels x 16 bits) give 88200 bytes per second.
  EXPECT_EQ(FieldsOf(*types[0].Wave()), (WaveFields{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16}));
}

TEST(Connection, OutputProposesTheInputTypeMadeStereo) {
  GraphSetup setup;
  // A 20-byte format block: two extra bytes that the proposal must drop
  // from cbSize while keeping the block's length.
  setup.input = MakeWaveType({.channels = 1, .rate = 22050, .bits = 16, .formatBytes = 20});
  const MediaType in = setup.input;
  EchorinGraph g(std::move(setup));
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.ConnectInput());

  ComPtr<IEnumMediaTypes> types;
  ASSERT_HR(S_OK, g.output->EnumMediaTypes(types.Put()));
  AM_MEDIA_TYPE* proposals[2] = {nullptr, nullptr};
  ULONG fetched = 0;
  // Asking for two and getting S_FALSE with one fetched shows there is only one proposal.
  EXPECT_HR(S_FALSE, types->Next(2, proposals, &fetched));
  ASSERT_EQ(fetched, 1u);
  const MediaType proposal(*proposals[0]);
  FreeTaskMediaType(proposals[0]);

  EXPECT_EQ(proposal.Get().majortype, in.Get().majortype);
  EXPECT_EQ(proposal.Get().subtype, in.Get().subtype);
  EXPECT_EQ(proposal.Get().formattype, in.Get().formattype);
  EXPECT_EQ(proposal.Get().bFixedSizeSamples, in.Get().bFixedSizeSamples);
  EXPECT_EQ(proposal.Get().bTemporalCompression, in.Get().bTemporalCompression);
  EXPECT_EQ(proposal.Get().lSampleSize, in.Get().lSampleSize);
  // The block keeps its 20 bytes while the proposed cbSize below is 0.
  ASSERT_EQ(proposal.Get().cbFormat, 20u);
  const WAVEFORMATEX* w = proposal.Wave();
  EXPECT_EQ(FieldsOf(*w), (WaveFields{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16}));
  EXPECT_EQ(w->cbSize, 0);
}

// The output pin refuses a connection until the input has one.
TEST(Connection, OutputCannotConnectBeforeInput) {
  EchorinGraph g;
  ASSERT_GRAPH(g);
  const HRESULT hr = g.ConnectOutput();
  EXPECT_TRUE(FAILED(hr)) << Hex(hr);
  EXPECT_FALSE(g.sink->Pin().IsConnected());
  ComPtr<IPin> peer;
  EXPECT_HR(VFW_E_NOT_CONNECTED, g.output->ConnectedTo(peer.Put()));
}

TEST(Connection, PinsAreInputThenOutput) {
  EchorinGraph g;
  ASSERT_GRAPH(g);
  ComPtr<IEnumPins> pins;
  ASSERT_HR(S_OK, g.filter->EnumPins(pins.Put()));
  IPin* list[3] = {nullptr, nullptr, nullptr};
  ULONG fetched = 0;
  // Three asked, two fetched with S_FALSE: the filter has exactly two pins, in this order.
  EXPECT_HR(S_FALSE, pins->Next(3, list, &fetched));
  ASSERT_EQ(fetched, 2u);
  const wchar_t* names[2] = {L"Input", L"Output"};
  const PIN_DIRECTION directions[2] = {PINDIR_INPUT, PINDIR_OUTPUT};
  for (ULONG i = 0; i < fetched; ++i) {
    PIN_INFO info{};
    ASSERT_HR(S_OK, list[i]->QueryPinInfo(&info));
    EXPECT_STREQ(info.achName, names[i]);
    EXPECT_EQ(info.dir, directions[i]);
    EXPECT_EQ(info.pFilter, g.filter.Get());
    // QueryPinInfo returns pFilter with a reference added, which the caller must release.
    if (info.pFilter != nullptr) info.pFilter->Release();
    list[i]->Release();
  }
}

// The stored format is rebuilt from channels, bits and rate: 2 * 16 / 8 = 4 bytes, times 32000
// gives 128000, whatever the offered type said.
TEST(Connection, StoredFormatRecomputesAlignmentAndRate) {
  GraphSetup setup;
  setup.input = Pcm16(2, 32000);
  WAVEFORMATEX* w = setup.input.Wave();
  w->nBlockAlign = 7;  // inconsistent on purpose
  w->nAvgBytesPerSec = 1234;
  EchorinGraph g(std::move(setup));
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.ConnectInput());

  WAVEFORMATEX record[2];
  // The 0xCD fill makes sure cbSize was actually written as 0 rather than left over.
  std::memset(record, 0xCD, sizeof record);
  ASSERT_HR(S_OK, g.parameters->GetFormat(0, record));
  EXPECT_EQ(FieldsOf(record[0]), (WaveFields{WAVE_FORMAT_PCM, 2, 32000, 128000, 4, 16}));
  EXPECT_EQ(record[0].cbSize, 0);
  WAVEFORMATEX unused[2];
  // With the output unconnected, index 1, and the out-of-range indexes 2 and -1, report not
  // connected.
  EXPECT_HR(VFW_E_NOT_CONNECTED, g.parameters->GetFormat(1, unused));
  EXPECT_HR(VFW_E_NOT_CONNECTED, g.parameters->GetFormat(2, unused));
  EXPECT_HR(VFW_E_NOT_CONNECTED, g.parameters->GetFormat(-1, unused));
}

// With 3 buffers of 6000 bytes granted upstream, the output asks for 3 buffers of 6000 bytes for
// stereo input and 12000 for mono, because mono input becomes stereo output.
TEST(Connection, OutputAllocatorTakesTheInputAllocatorsPropertiesDoubledForMono) {
  for (const WORD channels : {WORD{1}, WORD{2}}) {
    GraphSetup setup;
    setup.input = Pcm16(channels, 44100);
    setup.inputBuffers = 3;
    setup.inputBufferBytes = 6000;
    // The large cap keeps the sink's allocator from trimming the request.
    setup.sink.maxBufferBytes = 1 << 20;
    EchorinGraph g(std::move(setup));
    ASSERT_GRAPH(g);
    ASSERT_HR(S_OK, g.ConnectAll());
    const ALLOCATOR_PROPERTIES input = g.source->GrantedAllocator();
    const std::optional<ALLOCATOR_PROPERTIES> asked = g.sink->RequestedAllocator();
    ASSERT_TRUE(asked.has_value()) << "the output pin did not use the sink's allocator";
    EXPECT_EQ(asked->cBuffers, input.cBuffers) << channels << " channel(s)";
    EXPECT_EQ(asked->cbBuffer, input.cbBuffer * (channels == 1 ? 2 : 1)) << channels;
    EXPECT_EQ(asked->cbAlign, input.cbAlign) << channels;
    EXPECT_EQ(asked->cbPrefix, input.cbPrefix) << channels;
  }
}

TEST(Connection, AnAllocatorGrantingBelow512BytesIsNotUsed) {
  // The sink's allocator grants only 500 bytes: the filter refuses it and,
  // as a transform filter's output pin does, falls back to an allocator of
  // its own with the full size.
  GraphSetup setup;
  setup.inputBufferBytes = 4000;
  setup.sink.maxBufferBytes = 500;
  EchorinGraph g(std::move(setup));
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.ConnectInput());
  const HRESULT hr = g.ConnectOutput();
  ASSERT_TRUE(g.sink->RequestedAllocator().has_value()) << "the sink's allocator was not tried";
  if (SUCCEEDED(hr)) {
    // If the connection succeeds, the filter's own allocator is used, with the input's 4000 bytes.
    EXPECT_GE(g.OutputBufferBytes(), 512) << "an allocator granting less than 512 bytes was kept";
    EXPECT_EQ(g.OutputBufferBytes(), 4000);
  }

  GraphSetup enough;
  enough.inputBufferBytes = 4000;
  // The bound is inclusive: a sink granting exactly 512 bytes is kept, so the output buffers are
  // 512 bytes.
  enough.sink.maxBufferBytes = 512;
  EchorinGraph h(std::move(enough));
  ASSERT_GRAPH(h);
  ASSERT_HR(S_OK, h.ConnectAll());
  EXPECT_EQ(h.OutputBufferBytes(), 512);
}

}  // namespace
}  // namespace velmora::wine_test

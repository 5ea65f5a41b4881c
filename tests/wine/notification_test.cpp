// Window messages the filter posts to registered windows: peak levels every
// tenth of a second of audio, stream start and stop, format changes on
// connection, reloads after a stream load; and the two window slots.
#include <dshow.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "graph_test_support.h"
#include "notify_window.h"

namespace velmora::wine_test {
namespace {

// The identifier registered with most test windows; format notifications carry it in the low word
// of wParam.
constexpr int kPanelId = 32700;

// Direct signal at exactly unity and no echoes: the output equals the input.
EchorinBlock UnityBlock() {
  // Starts from the default program so only these three fields differ from it.
  EchorinBlock block = kDefaultProgram;
  block[kGain] = 0;
  block[kLeftDelayLevel] = block[kRightDelayLevel] = -600;
  return block;
}

// 1000 stereo frames of noise whose largest magnitude is exactly peak, on a
// negative sample.
std::vector<std::int16_t> BufferWithPeak(int peak, unsigned seed) {
  // Noise at half the peak keeps every other sample below it; then one odd-index sample, the right
  // channel of frame seed % 1000, is set to -peak. For seed 3 that is index 7.
  std::vector<std::int16_t> samples = Noise16(2000, seed, peak / 2);
  samples[2 * (seed % 1000) + 1] = static_cast<std::int16_t>(-peak);
  return samples;
}

std::vector<PostedMessage> Commands(const std::vector<PostedMessage>& messages) {
  return NotifyWindow::OfKind(messages, WM_COMMAND);
}

TEST(Notifications, PeakIsPostedEveryMeterIntervalWithTheLargestPeakSinceTheLast) {
  NotifyWindow window;
  ASSERT_NE(window.Handle(), nullptr);
  EchorinGraph g;
  ASSERT_GRAPH(g);
  const EchorinBlock block = UnityBlock();
  ASSERT_HR(S_OK, g.parameters->SetParameters(block.data()));
  ASSERT_HR(S_OK, g.parameters->RegisterWindow(window.Handle(), kPanelId));
  ASSERT_HR(S_OK, g.ConnectAll());
  ASSERT_HR(S_OK, g.Run());
  window.Pump();

  std::vector<int> postedAfter;
  std::vector<float> values;
  std::vector<int> peaks;
  for (int buffer = 1; buffer <= 23; ++buffer) {
    // Peaks step by 1000 between 1000 and 13000: buffer 1 gives 1000 * (7 % 13 + 1) = 8000, buffer
    // 2 gives 1000 * (14 % 13 + 1) = 2000.
    const int peak = 1000 * ((buffer * 7) % 13 + 1);
    peaks.push_back(peak);
    ASSERT_HR(S_OK, g.Push16(BufferWithPeak(peak, static_cast<unsigned>(buffer)),
                             TimedSpec((buffer - 1) * 1000, 1000, 44100, buffer == 1)));
    for (const PostedMessage& m : NotifyWindow::OfKind(window.Pump(), kPeakNotification)) {
      postedAfter.push_back(buffer);
      values.push_back(m.peak);
      EXPECT_EQ(m.wParam, 0u);
      EXPECT_NE(m.lParam, 0);
    }
  }
  // A tenth of a second at 44.1 kHz is 4410 frames; with 1000 frames per buffer the running total
  // first passes 4410 after buffer 5, then 8820, 13230, 17640 and 22050 after buffers 9, 14, 18
  // and 23.
  ASSERT_EQ(postedAfter, (std::vector<int>{5, 9, 14, 18, 23}));
  int from = 0;
  for (std::size_t i = 0; i < postedAfter.size(); ++i) {
    // Each post covers the buffers after the previous post up to and including its own; peaks is
    // zero-based, so the half-open range [from, postedAfter[i]) holds exactly those buffers.
    const int largest = *std::max_element(peaks.begin() + from, peaks.begin() + postedAfter[i]);
    // Peaks are reported as fractions of full scale, the sample magnitude divided by 32768.
    EXPECT_FLOAT_EQ(values[i], static_cast<float>(largest) / 32768.0f)
        << "post after buffer " << postedAfter[i];
    from = postedAfter[i];
  }
}

TEST(Notifications, NoPeakWithoutARegisteredWindow) {
  NotifyWindow window;
  EchorinGraph g;
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.ConnectAll());
  ASSERT_HR(S_OK, g.Run());
  for (int buffer = 0; buffer < 12; ++buffer) {
    // Twelve buffers are 12000 frames, past two meter intervals, so a registered window would have
    // been posted to.
    ASSERT_HR(S_OK, g.Push16(Noise16(2000, 1, 20000), TimedSpec(buffer * 1000, 1000, 44100)));
  }
  EXPECT_TRUE(window.Pump().empty());
}

// Peaks posted over ten 1000-frame buffers at 44.1 kHz of the given input.
std::vector<float> PeaksWithSource(int source, const EchorinBlock& block,
                                   const std::vector<std::int16_t>& firstBuffer) {
  NotifyWindow window;
  EchorinGraph g;
  // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that returns a
  // value; an empty result then makes the caller's size check fail.
  EXPECT_TRUE(g.Ok()) << g.Error();
  if (!g.Ok()) return {};
  g.parameters->SetParameters(block.data());
  g.parameters->SetMeterSource(source);
  EXPECT_EQ(g.parameters->GetMeterSource(), source);
  g.parameters->RegisterWindow(window.Handle(), kPanelId);
  EXPECT_HR(S_OK, g.ConnectAll());
  EXPECT_HR(S_OK, g.Run());
  std::vector<float> values;
  for (int buffer = 0; buffer < 10; ++buffer) {
    // Only the first buffer carries signal and the other nine are silence, so the second post
    // shows what the filter still holds after the input stopped.
    const std::vector<std::int16_t> in =
        buffer == 0 ? firstBuffer : std::vector<std::int16_t>(2000, 0);
    EXPECT_HR(S_OK, g.Push16(in, TimedSpec(buffer * 1000, 1000, 44100, buffer == 0)));
    for (const PostedMessage& m : NotifyWindow::OfKind(window.Pump(), kPeakNotification)) {
      values.push_back(m.peak);
    }
  }
  return values;
}

TEST(Notifications, InSourceShowsTheInputTimesTheDirectGain) {
  std::vector<std::int16_t> in(2000);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = i % 2 ? -16384 : 16384;  // -6 dBFS
  const std::vector<float> values = PeaksWithSource(0, kDefaultProgram, in);
  // Ten buffers of 1000 frames pass the 4410 and 8820 frame marks, giving exactly two posts.
  ASSERT_EQ(values.size(), 2u);
  EXPECT_NEAR(values[0], 0.5 * 0.8413951, 1e-6);
  // The second interval is silent at the input, so the input meter reads exactly 0.
  EXPECT_EQ(values[1], 0.0f);
}

TEST(Notifications, DelaySourceShowsWhatTheLinesHold) {
  EchorinBlock block = kDefaultProgram;
  block[kLeftTime] = 300;  // 100 tenths of a ms: 441 samples
  block[kRightTime] = 600;
  std::vector<std::int16_t> in(2000, 0);
  in[0] = 16384;
  // Source 2 meters the delay lines rather than the input.
  const std::vector<float> values = PeaksWithSource(2, block, in);
  ASSERT_EQ(values.size(), 2u);
  // The first echo of the left line, read before the tone filter.
  EXPECT_NEAR(values[0], 0.5 * 0.1757924, 1e-6);
  // By the second post the echoes have decayed by 0.3 per pass of 441.
  EXPECT_LT(values[1], values[0] * 0.3f * 0.3f);
  // The meter is still above zero because echoes of the single impulse remain while the input is
  // silent.
  EXPECT_GT(values[1], 0.0f);
}

TEST(Notifications, OtherSourceValuesMeasureNothing) {
  // A meter source of 7 selects nothing, so not a single peak is posted.
  const std::vector<float> values = PeaksWithSource(7, kDefaultProgram, Noise16(2000, 3, 20000));
  EXPECT_TRUE(values.empty());
}

TEST(Notifications, StreamNotificationWhenStreamingStartsAndStops) {
  NotifyWindow window;
  EchorinGraph g;
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.parameters->RegisterWindow(window.Handle(), kPanelId));
  ASSERT_HR(S_OK, g.ConnectAll());
  // Connecting posts format notifications; pumping them here leaves only what Run posts.
  window.Pump();
  ASSERT_HR(S_OK, g.Run());
  auto messages = NotifyWindow::OfKind(window.Pump(), kStreamNotification);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].wParam, 0u);
  EXPECT_EQ(messages[0].lParam, 0);
  ASSERT_HR(S_OK, g.Stop());
  // Stop posts its own stream notification, the second one seen in this test.
  EXPECT_EQ(NotifyWindow::OfKind(window.Pump(), kStreamNotification).size(), 1u);
}

TEST(Notifications, FormatNotificationCarriesThePinIndexAndTheRegisteredId) {
  NotifyWindow window;
  EchorinGraph g;
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.parameters->RegisterWindow(window.Handle(), kPanelId));
  ASSERT_HR(S_OK, g.ConnectInput());
  auto commands = Commands(window.Pump());
  ASSERT_FALSE(commands.empty()) << "no notification for the input";
  for (const PostedMessage& m : commands) {
    // wParam packs the registered id in the low word and the pin index in the high word: 0 for the
    // input, 1 for the output.
    EXPECT_EQ(m.wParam, MAKEWPARAM(kPanelId, 0));
    EXPECT_EQ(m.lParam, 0);
  }
  ASSERT_HR(S_OK, g.ConnectOutput());
  commands = Commands(window.Pump());
  ASSERT_FALSE(commands.empty()) << "no notification for the output";
  for (const PostedMessage& m : commands) EXPECT_EQ(m.wParam, MAKEWPARAM(kPanelId, 1));
}

TEST(Notifications, TwoWindowsAreNotifiedAndAThirdIsRefused) {
  NotifyWindow first, second, third;
  EchorinGraph g;
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.parameters->RegisterWindow(first.Handle(), 11));
  ASSERT_HR(S_OK, g.parameters->RegisterWindow(second.Handle(), 22));
  // Only two slots exist, so a third id is refused with E_OUTOFMEMORY, while id 0 for the
  // unregistered window succeeds and registers nothing, as the empty pump of third shows.
  EXPECT_HR(E_OUTOFMEMORY, g.parameters->RegisterWindow(third.Handle(), 33));
  EXPECT_HR(S_OK, g.parameters->RegisterWindow(third.Handle(), 0));
  ASSERT_HR(S_OK, g.ConnectInput());
  const auto a = Commands(first.Pump());
  const auto b = Commands(second.Pump());
  ASSERT_FALSE(a.empty());
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(a[0].wParam, MAKEWPARAM(11, 0));
  EXPECT_EQ(b[0].wParam, MAKEWPARAM(22, 0));
  EXPECT_TRUE(third.Pump().empty());
}

TEST(Notifications, RegisteringAWindowAgainKeepsOneSlotWithTheNewId) {
  NotifyWindow first, second, third, reference;
  EchorinGraph g;
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.parameters->RegisterWindow(first.Handle(), kPanelId));
  // Registering the same handle again replaces its id in its own slot instead of taking the second
  // one, which is why second still fits and third is refused.
  ASSERT_HR(S_OK, g.parameters->RegisterWindow(first.Handle(), 5));
  ASSERT_HR(S_OK, g.parameters->RegisterWindow(second.Handle(), 9));
  EXPECT_HR(E_OUTOFMEMORY, g.parameters->RegisterWindow(third.Handle(), 1));
  ASSERT_HR(S_OK, g.ConnectInput());
  const auto a = Commands(first.Pump());
  const auto b = Commands(second.Pump());
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a.size(), b.size()) << "the twice-registered window got extra messages";
  for (const PostedMessage& m : a) EXPECT_EQ(LOWORD(m.wParam), 5);
}

TEST(Notifications, IdZeroUnregisters) {
  NotifyWindow window, other;
  EchorinGraph g;
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.parameters->RegisterWindow(window.Handle(), kPanelId));
  ASSERT_HR(S_OK, g.parameters->RegisterWindow(other.Handle(), 2));
  // Id 0 frees the slot, so after connecting and running only other receives messages.
  ASSERT_HR(S_OK, g.parameters->RegisterWindow(window.Handle(), 0));
  ASSERT_HR(S_OK, g.ConnectAll());
  ASSERT_HR(S_OK, g.Run());
  EXPECT_TRUE(window.Pump().empty());
  EXPECT_FALSE(other.Pump().empty());
}

TEST(Notifications, ADeadWindowsSlotIsFreedByTheNextFormatNotification) {
  NotifyWindow first, second, third;
  EchorinGraph g;
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.parameters->RegisterWindow(first.Handle(), 1));
  ASSERT_HR(S_OK, g.parameters->RegisterWindow(second.Handle(), 2));
  // The destroyed window keeps its slot for now: registration still fails until the input
  // connection's format notification finds the window gone and frees the slot, after which the
  // third window fits.
  first.Destroy();
  EXPECT_HR(E_OUTOFMEMORY, g.parameters->RegisterWindow(third.Handle(), 3));
  ASSERT_HR(S_OK, g.ConnectInput());
  EXPECT_FALSE(Commands(second.Pump()).empty());
  EXPECT_HR(S_OK, g.parameters->RegisterWindow(third.Handle(), 3));
}

TEST(Notifications, ReloadIsPostedAfterAStreamLoad) {
  NotifyWindow window, other;
  EchorinGraph g;
  ASSERT_GRAPH(g);
  ComPtr<IPersistStream> persist = g.filter.As<IPersistStream>(IID_IPersistStream);
  ASSERT_TRUE(persist);
  ComPtr<IStream> stream;
  ASSERT_HR(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()));
  // A saved default record, loaded back below to trigger the reload notification.
  ASSERT_HR(S_OK, persist->Save(stream.Get(), TRUE));
  ASSERT_HR(S_OK, g.parameters->RegisterWindow(window.Handle(), kPanelId));
  ASSERT_HR(S_OK, g.parameters->RegisterWindow(other.Handle(), 4));
  window.Pump();
  other.Pump();
  const LARGE_INTEGER zero{};
  // Save leaves the position at the record's end, so the stream is rewound before loading.
  ASSERT_HR(S_OK, stream->Seek(zero, STREAM_SEEK_SET, nullptr));
  ASSERT_HR(S_OK, persist->Load(stream.Get()));
  for (NotifyWindow* w : {&window, &other}) {
    const auto messages = w->Pump();
    const auto reloads = NotifyWindow::OfKind(messages, kReloadNotification);
    ASSERT_EQ(reloads.size(), 1u);
    EXPECT_EQ(reloads[0].wParam, 0u);
    EXPECT_EQ(reloads[0].lParam, 0);
  }
  // A refused record posts nothing.
  ASSERT_HR(S_OK, stream->Seek(zero, STREAM_SEEK_SET, nullptr));
  const int wrongLength = 64;
  // Overwrites the record's leading length with 64, a length the loader refuses, leaving the
  // remaining bytes as they were.
  ASSERT_HR(S_OK, stream->Write(&wrongLength, 4, nullptr));
  ASSERT_HR(S_OK, stream->Seek(zero, STREAM_SEEK_SET, nullptr));
  EXPECT_HR(E_FAIL, persist->Load(stream.Get()));
  EXPECT_TRUE(NotifyWindow::OfKind(window.Pump(), kReloadNotification).empty());
}

}  // namespace
}  // namespace velmora::wine_test

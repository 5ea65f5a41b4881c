// Stop, pause and run: the filter's state, what survives a pause, and that
// every restart after a stop begins with empty delay lines.
#include <dshow.h>
#include <gtest/gtest.h>
#include <windows.h>

#include "graph_test_support.h"
#include "notify_window.h"

namespace velmora::wine_test {
namespace {

// Reads the filter's own state with a zero timeout. A result other than S_OK is recorded as a
// failure but the value is still returned, and the initial State_Stopped is what comes back if
// GetState leaves it unwritten.
FILTER_STATE StateOf(IBaseFilter* filter) {
  FILTER_STATE state = State_Stopped;
  EXPECT_HR(S_OK, filter->GetState(0, &state));
  return state;
}

// The filter must report each state the graph is moved to, across five full cycles, so a
// transition that only works from the freshly connected graph fails on a later cycle.
TEST(States, TheFilterFollowsTheGraph) {
  EchorinGraph g;
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.ConnectAll());
  EXPECT_EQ(StateOf(g.filter.Get()), State_Stopped);
  for (int cycle = 0; cycle < 5; ++cycle) {
    ASSERT_HR(S_OK, g.Pause());
    EXPECT_EQ(StateOf(g.filter.Get()), State_Paused);
    ASSERT_HR(S_OK, g.Run());
    EXPECT_EQ(StateOf(g.filter.Get()), State_Running);
    ASSERT_HR(S_OK, g.Pause());
    EXPECT_EQ(StateOf(g.filter.Get()), State_Paused);
    ASSERT_HR(S_OK, g.Stop());
    EXPECT_EQ(StateOf(g.filter.Get()), State_Stopped);
  }
}

// Impulse at the start, then silence past the first echo, with a state
// change after the first buffer; returns the left channel at the echo.
std::int16_t EchoAcross(HRESULT (EchorinGraph::*first)(), HRESULT (EchorinGraph::*second)(),
                        int* streamMessages) {
  // The window is declared before the graph, so it is destroyed after it and outlives any
  // notification the graph sends while it is torn down.
  NotifyWindow window;
  EchorinGraph g;
  EXPECT_TRUE(g.Ok()) << g.Error();
  // -1 is returned on failure; callers expect 2880 or 0, so it also fails their check.
  if (!g.Ok()) return -1;
  g.parameters->RegisterWindow(window.Handle(), 1);
  EXPECT_HR(S_OK, g.ConnectAll());
  EXPECT_HR(S_OK, g.Run());
  // Drains the notifications from the first Run, so the count taken after the state change holds
  // only what that change produced.
  window.Pump();
  std::vector<std::int16_t> impulse(4096 * 2, 0);
  // One frame at 16384, half of full scale, on both channels.
  impulse[0] = impulse[1] = 16384;
  EXPECT_HR(S_OK, g.Push16(impulse, TimedSpec(0, 4096, 44100, true)));
  EXPECT_HR(S_OK, (g.*first)());
  EXPECT_HR(S_OK, (g.*second)());
  *streamMessages =
      static_cast<int>(NotifyWindow::OfKind(window.Pump(), kStreamNotification).size());
  // Forgets the impulse's output, so Output16 below returns only the six silent buffers pushed
  // after the state change.
  g.sink->ClearStreamRecords();
  for (int i = 1; i < 7; ++i) {
    EXPECT_HR(S_OK, g.Push16(std::vector<std::int16_t>(4096 * 2, 0),
                             TimedSpec(i * 4096, 4096, 44100, false)));
  }
  const std::vector<std::int16_t> out = g.Output16();
  EXPECT_EQ(out.size(), 6u * 4096 * 2);
  if (out.size() < 6u * 4096 * 2) return -1;
  // The first echo of the default program falls on stream frame 21344. The kept output starts at
  // frame 4096, so its left sample sits at index 2 × (21344 − 4096) = 34496.
  return out[2 * (21344 - 4096)];
}

TEST(States, PauseKeepsTheEchoes) {
  int streamMessages = -1;
  // 2880 is the echo of a half-scale impulse, 0.5 × 0.1757924 × 32768 truncated, so the delay
  // lines kept their contents through the pause.
  EXPECT_EQ(EchoAcross(&EchorinGraph::Pause, &EchorinGraph::Run, &streamMessages), 2880);
  EXPECT_EQ(streamMessages, 0) << "pausing stopped or restarted streaming";
}

TEST(States, StopAndRestartBeginsWithEmptyLines) {
  int streamMessages = -1;
  // A zero at the echo frame shows the stop emptied the lines before the restart.
  EXPECT_EQ(EchoAcross(&EchorinGraph::Stop, &EchorinGraph::Run, &streamMessages), 0);
  EXPECT_EQ(streamMessages, 2) << "one notification for the stop, one for the start";
}

TEST(States, RepeatedRunStopCyclesStreamEachTime) {
  EchorinGraph g;
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.ConnectAll());
  const std::vector<std::int16_t> in = Noise16(1000 * 2, 77, 20000);
  ReferenceEchorin model(kDefaultProgram, 44100, 2);
  model.Start();
  // The model is started once and its output computed once, so every cycle must reproduce a run
  // that begins from empty lines.
  const std::vector<std::int16_t> expected =
      ToPcm(RunModel(model, {{FromPcm(in), true}}, 2, 1 << 20, false));
  for (int cycle = 0; cycle < 10; ++cycle) {
    g.sink->ClearStreamRecords();
    ASSERT_HR(S_OK, g.Run()) << "cycle " << cycle;
    // The discontinuity flag alternates between cycles, so a clean start after a stop must not
    // depend on it.
    ASSERT_HR(S_OK, g.Push16(in, TimedSpec(0, 1000, 44100, cycle % 2 == 0)));
    ASSERT_HR(S_OK, g.Stop()) << "cycle " << cycle;
    EXPECT_TRUE(SamePcm(expected, g.Output16())) << "cycle " << cycle;
  }
}

}  // namespace
}  // namespace velmora::wine_test

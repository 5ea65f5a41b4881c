// Runs sines through Orvane's 2x path and writes what came out, for a numpy
// check of its frequency response: the up resampler's output at twice the
// rate and the whole round trip through the engine's SOFT mode (set so that
// both stages pass the signal unchanged).
//
// usage: orvane_resampler_probe RATE FREQ... > probe.bin
// Output, little-endian: "ORVP", int32 rate; for the up and the down
// resampler: int32 taps, int32 phases, float32 table[phases * taps]; int32
// frequency count; per frequency: float64 hz, int32 n, float32 up[n], int32 m,
// float32 roundTrip[m].
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "effects/orvane/mastering_engine.h"
#include "effects/orvane/polyphase_resampler.h"

namespace {

using velmora::orvane::MasteringEngine;
using velmora::orvane::PolyphaseResampler;

constexpr std::size_t kFrames = 16384;
constexpr std::size_t kBlock = 1000;

void Write(const void* data, std::size_t bytes) {
  if (std::fwrite(data, 1, bytes, stdout) != bytes) std::exit(3);
}
void WriteInt(std::int32_t v) { Write(&v, 4); }

void WriteTable(const PolyphaseResampler& r) {
  WriteInt(r.Taps());
  WriteInt(r.UpFactor());
  std::vector<float> table;
  for (std::int32_t j = 0; j < r.UpFactor(); ++j) {
    for (std::int32_t i = 0; i < r.Taps(); ++i) table.push_back(r.Coefficient(j, i));
  }
  Write(table.data(), table.size() * sizeof(float));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: orvane_resampler_probe RATE FREQ...\n");
    return 2;
  }
  const double rate = std::atof(argv[1]);
  const double cutoff = 0.48 * rate - 205.0 * 0.4341463414634;
  PolyphaseResampler up;
  PolyphaseResampler down;
  if (!up.Configure(rate, 2.0 * rate, cutoff, 205.0) ||
      !down.Configure(2.0 * rate, rate, cutoff, 205.0)) {
    std::fprintf(stderr, "cannot configure the resamplers at %g Hz\n", rate);
    return 1;
  }
  Write("ORVP", 4);
  WriteInt(static_cast<std::int32_t>(rate));
  WriteTable(up);
  WriteTable(down);
  WriteInt(argc - 2);

  for (int a = 2; a < argc; ++a) {
    const double hz = std::atof(argv[a]);
    std::vector<float> in(kFrames);
    for (std::size_t i = 0; i < kFrames; ++i) {
      in[i] = static_cast<float>(0.1 * std::sin(2.0 * 3.14159265358979323846 * hz *
                                                static_cast<double>(i) / rate));
    }

    PolyphaseResampler fresh;
    fresh.Configure(rate, 2.0 * rate, cutoff, 205.0);
    std::vector<float> twice(2 * kFrames);
    std::size_t written = 0;
    for (std::size_t at = 0; at < kFrames; at += kBlock) {
      const auto n = static_cast<std::int32_t>(std::min(kBlock, kFrames - at));
      written += static_cast<std::size_t>(fresh.Run(twice.data() + written, 1, in.data() + at, 1, n));
    }

    MasteringEngine engine;
    engine.SetValue(velmora::orvane::kKnee, velmora::orvane::kKneeSoft);
    engine.SetValue(velmora::orvane::kThreshold, 0);
    engine.SetValue(velmora::orvane::kCeiling, 0);
    engine.SetValue(velmora::orvane::kDither, velmora::orvane::kDitherOff);
    engine.SetFormat(static_cast<float>(rate), 1);
    engine.Restart();
    if (!engine.Start()) return 1;
    std::vector<float> round = in;
    std::size_t processed = 0;
    for (std::size_t at = 0; at < kFrames; at += kBlock) {
      const auto n = static_cast<std::int32_t>(std::min(kBlock, kFrames - at));
      processed += static_cast<std::size_t>(engine.ProcessMono(round.data() + at, n, at == 0, false));
    }

    Write(&hz, sizeof hz);
    WriteInt(static_cast<std::int32_t>(written));
    Write(twice.data(), written * sizeof(float));
    WriteInt(static_cast<std::int32_t>(processed));
    Write(round.data(), processed * sizeof(float));
  }
  return std::fflush(stdout) == 0 ? 0 : 3;
}

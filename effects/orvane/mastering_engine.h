// Orvane's processing: a stereo-linked 50:1 peak limiter with separate input
// levels, make-up gain, a hard clip at the ceiling and optional shaped dither.
// In SOFT mode a soft-knee stage runs first and both stages work at twice the
// stream's rate. The engine has its own lock, held by every operation, so the
// panel's thread and the streaming thread never see half a change.
//
// Memory: the resamplers and the block buffers are made outside the lock and
// handed over under it (Provide), before any operation that may need them;
// under the lock nothing is allocated. Blocks are worked in chunks of the
// buffers' fixed size, so the streaming thread never grows anything.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "dither_generator.h"
#include "maths/power_table.h"
#include "meter_bank.h"
#include "orvane_fields.h"
#include "polyphase_resampler.h"
#include "shell/engine_parameters.h"
#include "shell/platform_types.h"

namespace velmora::orvane {

// The format the engine is told of: rate, channels, bits 32, tag 3 (float).
struct EngineFormat {
  float sampleRate = 0.0f;
  std::int32_t channels = 0;
  std::int32_t bits = 0;
  std::int32_t formatTag = 0;
  std::int32_t reserved = 0;
};

class MasteringEngine final : public EngineParameters {
 public:
  // Frames a block is worked in at a time.
  static constexpr std::int32_t kChunkFrames = 2048;

  MasteringEngine();

  // The meters, by slot (0..5); each read lets the next block replace it.
  float ReadMeter(std::int32_t slot) override;

  // Identification.
  const char* Name() const { return "Orvane"; }
  const Guid& Identifier() const;

  // Stores the format (the rate is the engine's fs) and tells the sink.
  void SetFormat(float sampleRate, std::int32_t channels);
  EngineFormat GetFormat();

  // One block, frames processed returned. Stereo blocks are read through
  // left and right with a stride in floats; the separate-buffer forms give
  // what the in-place forms give on a copy of the input. mix is ignored.
  std::int32_t ProcessStereo(const float* inLeft, const float* inRight, float* outLeft,
                             float* outRight, std::int32_t frames, std::int32_t stride,
                             bool reset, bool skip, std::int32_t mix);
  std::int32_t ProcessStereo(float* left, float* right, std::int32_t frames, std::int32_t stride,
                             bool reset, bool skip);
  std::int32_t ProcessMono(const float* in, float* out, std::int32_t frames, bool reset, bool skip,
                           std::int32_t mix);
  std::int32_t ProcessMono(float* buffer, std::int32_t frames, bool reset, bool skip);

  bool Prepare(bool reset);
  // Clears both envelopes and prepares with reset.
  void Restart();
  // Drops the resamplers; the next operation that needs them has them made
  // again.
  void ReleaseBuffers();
  // Streaming starts: prepared, envelopes and meters cleared.
  bool Start();
  void ResetMeters();

  // The cached mapped value of a parameter (Release and Ceiling recompute
  // it when they changed); the processing reads the stored integers.
  double ParameterValue(std::int32_t id);

  // State for tests and hosts, read under the lock.
  struct State {
    bool ready;
    double envelope1;
    double envelope2;
    double makeup;
    float ceiling;
    double limiterThreshold;
    std::int32_t resamplerDelay;  // frames the SOFT path delays by
  };
  State Inspect();
  float PeekMeter(std::int32_t slot);

 private:
  // The buffers a chunk works in: the two channels at twice the rate and
  // the gain pairs of its frames.
  struct Workspace {
    std::unique_ptr<float[]> left;
    std::unique_ptr<float[]> right;
    std::unique_ptr<float[]> trace;
    // The dither's shaped noise for a chunk's frames, and room for a last
    // group of lanes.
    std::unique_ptr<float[]> noise;
    bool Complete() const { return left && right && trace && noise; }
    static Workspace Make();
  };
  using Resamplers = std::array<std::unique_ptr<PolyphaseResampler>, 4>;

  // Makes what is missing or belongs to another rate, outside the lock,
  // and hands it over under it.
  void Provide();
  bool PrepareLocked(bool reset);
  void ResetMetersLocked();

  // The block after preparation; channels is 1 or 2.
  std::int32_t ProcessLocked(float* left, float* right, std::int32_t frames, std::ptrdiff_t stride,
                             bool reset, bool stereo);
  // One chunk of at most kChunkFrames frames.
  std::int32_t ChunkLocked(float* left, float* right, std::int32_t frames, std::ptrdiff_t stride,
                           bool stereo);
  // HARD mode in one pass: input meters, limiter, make-up, clip, dither and
  // output meters.
  template <bool kStereo, bool kDither>
  void HardBlock(float* left, float* right, std::int32_t n, std::ptrdiff_t stride);
  // SOFT mode's two stages over the block at twice the rate. With kDither
  // the pre-stage's envelope loop also draws the dither's noise, a frame at
  // the stream's rate every second step, into work_.noise; returns how many
  // frames' noise it drew.
  template <bool kStereo, bool kDither>
  std::int32_t StagesSoft(float* left, float* right, std::int32_t n);
  // SOFT mode after the down resamplers: clip, dither, output meters, for
  // n frames out of the drawn that came in (the dither's noise runs on by
  // all of those). The first `ready` frames' noise is in work_.noise.
  void ClipDitherMeter(float* left, float* right, std::int32_t n, std::int32_t drawn,
                       std::int32_t ready, std::ptrdiff_t stride, bool stereo);

  EngineFormat format_{};

  double gainLeft_ = 1.0;
  double gainRight_ = 1.0;
  double ratio_ = 50.0;
  double limiterThreshold_ = 1.0;  // T2
  double kneeCentre_ = 1.0;        // T3
  double riseKnee_ = 0.0;          // alpha1
  double riseLimiter_ = 0.0;       // alpha2
  double fall_ = 0.0001841764560172;
  double limiterConstant_ = 1.0;   // K2
  double kneeLow_ = 1.0;
  double kneeHigh_ = 1.0;
  double makeup_ = 1.0;            // M
  double envelope1_ = 0.0;
  double envelope2_ = 0.0;
  // The tables of the limiter's exponent, and of the same past the SOFT
  // knee, kept from block to block.
  maths::PowerTable powers_;
  maths::PowerTable kneePowers_;
  float ceiling_ = 1.0f;
  float negativeCeiling_ = -1.0f;
  bool ditherOn_ = false;
  bool softKnee_ = false;
  // Set when memory was made anew: the next preparation seeds the noise.
  bool reseed_ = true;

  // Up left, up right, down left, down right.
  Resamplers resamplers_;
  Workspace work_;
  DitherGenerator dither_;
  MeterBank meters_;
};

}  // namespace velmora::orvane

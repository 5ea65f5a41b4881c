// Tavelin's processing: a feed-forward, stereo-linked compressor with peak or
// RMS detection, a soft or hard knee, attack and release smoothing with an
// optional programme-dependent release, input and output gains, and an
// optional limiter with a hard clip at the ceiling. One meter value follows
// the signal MeterMode selects. The engine has its own lock, held by every
// operation; the RMS window is made outside it (Provide) and handed over
// under it, so nothing is allocated while it is held.
#pragma once

#include <cstdint>
#include <memory>

#include "maths/power_table.h"
#include "shell/engine_parameters.h"
#include "shell/platform_types.h"
#include "tavelin_fields.h"

namespace velmora::tavelin {

// The RMS detector's window: squares of the last N frames and their sums.
struct RmsEntry {
  double left;
  double right;
};

class CompressorEngine final : public EngineParameters {
 public:
  CompressorEngine();

  // The one meter (the index is ignored); each read lets it fall by 0.7 to
  // 0.1, except in gain-reduction mode.
  float ReadMeter(std::int32_t index) override;

  const char* Name() const { return "Tavelin"; }
  const Guid& Identifier() const;
  void SetSampleRate(float sampleRate, std::int32_t reserved = 0);
  float SampleRate();

  // In place: left and right step through one interleaved block by stride
  // floats. MeterMode 0 leaves the block untouched.
  std::int32_t ProcessStereo(float* left, float* right, std::int32_t frames, std::int32_t stride,
                             bool reset, bool skip);
  std::int32_t ProcessMono(float* buffer, std::int32_t frames, bool reset, bool skip);
  // Separate buffers: the compressor alone into the output (added to it when
  // mix is 1). The mono form then runs the limiter and clip over the output
  // when the limiter is on. Neither bypasses nor moves the meter.
  std::int32_t ProcessStereo(const float* inLeft, const float* inRight, float* outLeft,
                             float* outRight, std::int32_t frames, std::int32_t stride,
                             bool reset, bool skip, std::int32_t mix);
  std::int32_t ProcessMono(const float* in, float* out, std::int32_t frames, bool reset, bool skip,
                           std::int32_t mix);

  bool Prepare(bool reset);
  void Restart();
  // Frees the RMS window; the next block prepares again and rebuilds it.
  void Release();
  bool Start();
  void ResetMeter();

  // The mapped value of a parameter, recomputed from its position only when
  // it changed since the last call.
  double ParameterValue(std::int32_t id);

  // State for tests and hosts, read under the lock.
  struct State {
    bool ready;
    double envelope;
    double limiterEnvelope;
    std::int32_t aboveCount;
    std::int32_t ringSize;
    double ratio, threshold, attack, release, inputGain, outputGain;
    double makeup;
    float ceiling;
    float meter;
  };
  State Inspect();
  // The release coefficient the next frame would use with the counter at n.
  double ReleaseCoefficientAt(std::int32_t aboveCount);

 private:
  struct Follower;

  // Makes an RMS window of the size the rate asks for, outside the lock,
  // when there is none of that size, and hands it over under the lock.
  void Provide();
  bool PrepareLocked(bool reset);
  double MappedLocked(std::int32_t id);
  void ResetMeterLocked();
  // The frame-to-frame state for a block, and its return afterwards.
  Follower Begin() const;
  void End(const Follower& follower);

  std::int32_t InPlace(float* left, float* right, std::int32_t frames, std::ptrdiff_t stride,
                       bool reset, bool stereo);
  template <bool kStereo, bool kRms>
  void Frames(float* left, float* right, std::int32_t frames, std::ptrdiff_t stride);

  float sampleRate_ = 0.0f;

  double ratio_ = 1.0;
  double threshold_ = 1.0;
  double attack_ = 1.0;
  double release_ = 1.0;
  double inputGain_ = 1.0;
  double outputGain_ = 1.0;
  std::int32_t hardKnee_ = 0;
  std::int32_t autoRelease_ = 0;
  std::int32_t rms_ = 1;
  std::int32_t meterMode_ = kMeterOutput;
  std::int32_t limiter_ = 0;
  double makeup_ = 1.0;
  double kneeConstant_ = 1.0;
  double envelope_ = 0.0;
  std::int32_t above_ = 0;
  std::int32_t frames20_ = 0;
  float msPerFrame_ = 0.0f;
  double autoBase_ = 0.0;
  double limiterExponent_ = -0.98;
  double limiterThreshold_ = 1.0;
  float ceiling_ = 1.0f;
  float negativeCeiling_ = -1.0f;
  double limiterAttack_ = 0.001123942856464;
  double limiterRelease_ = 0.0001841764560172;
  float limiterConstant_ = 1.0f;
  double limiterEnvelope_ = 0.0;
  // The tables of the gains' exponent and of the limiter's, kept from
  // block to block.
  maths::PowerTable powers_;
  maths::PowerTable limiterPowers_;
  float meter_ = 0.0f;
  std::unique_ptr<RmsEntry[]> ring_;
  std::int32_t ringSize_ = 0;
  // A window made by Provide that the next preparation takes up.
  std::unique_ptr<RmsEntry[]> spareRing_;
  std::int32_t spareSize_ = 0;
  std::int32_t ringPosition_ = 0;
  double sumLeft_ = 0.0;
  double sumRight_ = 0.0;
};

}  // namespace velmora::tavelin

// Orvane's processing: a stereo-linked 50:1 peak limiter with separate input
// levels, make-up gain, a hard clip at the ceiling and optional shaped dither.
// In SOFT mode a soft-knee stage runs first and both stages work at twice the
// stream's rate. The engine has its own lock, held by every operation, so the
// panel's thread and the streaming thread never see half a change.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "dsp/nsp.h"
#include "shell/parameter_object.h"
#include "orvane_fields.h"
#include "polyphase_resampler.h"
#include "shell/lock.h"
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

// Six meters that hold their peak (levels) or their deepest attenuation until
// the panel reads them; a read lets the next block replace the value.
class MeterBank {
 public:
  MeterBank() { Reset(); }
  // Levels 0, attenuations 1.0, nothing taken.
  void Reset();
  void Update(std::int32_t slot, float value);
  float Read(std::int32_t slot);
  float Peek(std::int32_t slot) const { return values_[static_cast<std::size_t>(slot)]; }
  bool Taken(std::int32_t slot) const { return taken_[static_cast<std::size_t>(slot)]; }

 private:
  std::array<float, kMeterCount> values_{};
  std::array<bool, kMeterCount> taken_{};
};

// Uniform noise shaped by one peaking biquad (-48 dB at 3 kHz), half a 16-bit
// step at most.
struct DitherGenerator {
  NspRandUniState noise{};
  std::unique_ptr<float[]> buffer;
  std::size_t capacity = 0;
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  // Coefficients for the rate; no shaping where 3 kHz is not below half of it.
  void Design(double sampleRate);
  void Seed();
};

class MasteringEngine final : public ParameterLink {
 public:
  MasteringEngine();
  MasteringEngine(const MasteringEngine&) = delete;
  MasteringEngine& operator=(const MasteringEngine&) = delete;

  // Parameters, as the panel's controls reach them.
  void SetPosition(std::int32_t id, float position) override;
  float GetPosition(std::int32_t id) override;
  void SetValue(std::int32_t id, std::int32_t value) override;
  std::int32_t GetValue(std::int32_t id) override;
  std::size_t GetText(std::int32_t id, char* buffer, std::size_t size, TextForm form) override;
  void SetText(std::int32_t id, const char* text) override;
  float ReadMeter(std::int32_t slot) override;

  // The parameter record.
  std::int32_t StreamSize() const { return kRecordSize; }
  bool Save(std::span<std::uint8_t> record);
  // Checks the record, then sets every stored parameter (clamped) and tells
  // the sink; false and no change when the check fails.
  bool Load(std::span<const std::uint8_t> record);
  bool CheckHeader(std::span<const std::uint8_t> record);

  // Identification.
  const char* Name() const { return "Orvane"; }
  const Guid& Identifier() const;

  void SetNotifySink(IEngineNotifySink* sink);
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
  // Drops the resamplers; the next preparation with reset builds them again.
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
  using Lock = std::lock_guard<CriticalSection>;

  bool PrepareLocked(bool reset);
  bool AllocateLocked();
  bool Grow(std::unique_ptr<float[]>& buffer, std::size_t& capacity, std::size_t needed);
  void ResetMetersLocked();
  ParameterObject* Find(std::int32_t id) { return parameters_.Find(id); }
  void Touch() { ready_ = false; }
  std::int32_t Stored(std::int32_t id) const { return parameters_.Find(id)->Value(); }

  // The block after preparation; channels is 1 or 2.
  std::int32_t ProcessLocked(float* left, float* right, std::int32_t frames, std::ptrdiff_t stride,
                             bool reset, bool stereo);
  // HARD mode in one pass: input meters, limiter, make-up, clip, dither and
  // output meters.
  template <bool kStereo, bool kDither>
  void HardBlock(float* left, float* right, std::int32_t n, std::ptrdiff_t stride);
  // SOFT mode's two stages over the block at twice the rate.
  template <bool kStereo>
  void StagesSoft(float* left, float* right, std::int32_t n);
  // SOFT mode after the down resamplers: clip, dither, output meters.
  void ClipDitherMeter(float* left, float* right, std::int32_t n, std::ptrdiff_t stride,
                       bool stereo);

  CriticalSection lock_;
  ParameterList parameters_;
  IEngineNotifySink* sink_ = nullptr;
  EngineFormat format_{};

  bool ready_ = false;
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
  float ceiling_ = 1.0f;
  float negativeCeiling_ = -1.0f;
  bool ditherOn_ = false;
  bool softKnee_ = false;

  // Up left, up right, down left, down right.
  std::array<std::unique_ptr<PolyphaseResampler>, 4> resamplers_;
  std::unique_ptr<float[]> workLeft_;
  std::unique_ptr<float[]> workRight_;
  std::size_t workCapacity_ = 0;
  // Gain pairs (left, right) of the frames of a block.
  std::unique_ptr<float[]> trace_;
  std::size_t traceCapacity_ = 0;  // in floats
  DitherGenerator dither_;
  MeterBank meters_;
};

}  // namespace velmora::orvane

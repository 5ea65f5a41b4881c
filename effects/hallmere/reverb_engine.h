// Hallmere's plate network: a band-limited, diffused mono feed into a tank of
// two cross-coupled halves, read out through seven signed taps per side. The
// network runs in single or in double precision.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "shell/engine_call.h"
#include "shell/platform_types.h"

namespace velmora::hallmere {

// The twelve delay elements in their fixed order.
enum Element : int {
  kD1 = 0,  // input diffusers, all-pass
  kD2,
  kD3,
  kD4,
  kL1,  // left tank: inverted all-pass, delay, all-pass, delay
  kL2,
  kL3,
  kL4,
  kR1,  // right tank, the same
  kR2,
  kR3,
  kR4,
  kElementCount
};

// One read of an element's buffer, made after the frame's positions have
// advanced: buffer[(position + offset) mod length].
struct Tap {
  Element element;
  std::int32_t offset;
};

// The fourteen output taps (seven left, then seven right, each summed in
// order with its sign) and, last, the read of L4 that feeds the right half.
inline constexpr int kOutputTaps = 14;
inline constexpr int kTapCount = kOutputTaps + 1;
inline constexpr std::array<Tap, kTapCount> kTaps = {{
    {kR2, 2974},
    {kR2, 266},
    {kR3, 1913},
    {kR4, 1996},
    {kL2, 1990},
    {kL3, 187},
    {kL4, 1066},
    {kL2, 3627},
    {kL2, 353},
    {kL3, 1228},
    {kL4, 2673},
    {kR2, 2111},
    {kR3, 335},
    {kR4, 121},
    {kL4, 0},
}};

inline constexpr std::int32_t kPrecision32 = 32;
inline constexpr std::int32_t kPrecision64 = 64;

// Level in tenths of a decibel to a factor; -600 and below is exactly 0.
double LevelFactor(std::int32_t tenthsDb);

// The element lengths for a sample rate and a room size (1..200).
std::array<std::int32_t, kElementCount> ElementLengths(std::uint32_t sampleRate,
                                                       std::int32_t roomSize);

class ReverbEngine {
 public:
  ReverbEngine();
  ~ReverbEngine();
  ReverbEngine(const ReverbEngine&) = delete;
  ReverbEngine& operator=(const ReverbEngine&) = delete;

  // Gains and coefficients from a parameter block in Hallmere's field order;
  // they take effect on the next frame without clearing anything.
  void SetParameters(const std::int32_t* block);

  // New lengths and cleared buffers of the precision Bits asks for. Only
  // ProcessMode 0, a change of precision, room size or rate, or missing
  // buffers rebuild; otherwise buffers, positions and states are kept.
  HRESULT RebuildNetwork(std::int32_t bits, std::int32_t roomSize, ProcessMode mode,
                         std::uint32_t sampleRate);
  // Positions to 0, buffers and filter states to zero.
  void ClearNetwork();
  // Frees the buffers; precision and room size stay, so the next start rebuilds.
  void FreeNetwork();
  // Gives every element memory for the largest room size at this rate in
  // both precisions, kept until FreeNetwork, so that no rebuild up to it
  // allocates; false, and nothing kept, when it cannot be had.
  bool Reserve(std::int32_t largestRoomSize, std::uint32_t sampleRate);

  // Runs frames of interleaved input (one or two floats a frame) through the
  // network into stereo output, adding the dry signal: input × input gain ×
  // dry gain. The output must not overlap the input. E_FAIL if the network
  // is not built.
  HRESULT RunNetwork(const float* source, float* out, std::uint32_t frames, bool stereo);
  // The same over delayed input, without its dry term; instead the raw dry
  // input (same layout as source) × dry gain is added to each output frame.
  HRESULT RunNetworkDelayed(const float* source, const float* dry, float* out, std::uint32_t frames,
                            bool stereo);

  bool Built() const;
  // True when every stored value lies strictly within ±level (or the network
  // is cleared or not built): nothing is left to come out of the taps.
  bool Quiet(double level) const;
  std::int32_t Precision() const { return precision_; }
  std::int32_t RoomSize() const { return roomSize_; }
  double InputGain() const { return inputGain_; }
  double DryGain() const { return dryGain_; }
  double WetGain() const { return wetGain_; }
  std::int32_t Length(int element) const { return lengths_[element]; }
  std::int32_t Position(int element) const { return positions_[element]; }
  // One stored value of an element, whatever the precision; 0 without buffers.
  double Stored(int element, std::int32_t index) const;

 private:
  template <typename Sample, bool kStereo, bool kDelayed>
  void Run(const float* source, const float* dry, float* out, std::uint32_t frames);
  template <bool kDelayed>
  HRESULT Dispatch(const float* source, const float* dry, float* out, std::uint32_t frames,
                   bool stereo);
  void ResetPositions();
  void ResetStates();
  void ReleaseBuffers();

  std::int32_t precision_ = -1;
  double decay_ = 0;
  double bandwidth_ = 0;
  double damping_ = 0;
  double inputGain_ = 0;
  double dryGain_ = 0;
  double wetGain_ = 0;
  double bandwidthState_ = 0;
  std::array<std::unique_ptr<double[]>, kElementCount> doubleBuffers_;
  std::array<std::int32_t, kElementCount> positions_{};
  std::array<std::int32_t, kElementCount> lengths_{};
  std::array<std::int32_t, kTapCount> cursors_{};
  // Frames a stretch may run before an output tap's value would be written
  // again: its element's length less the tap's lag.
  std::array<std::int32_t, kOutputTaps> tapSpans_{};
  double leftDampingState_ = 0;
  double rightDampingState_ = 0;
  std::int32_t roomSize_ = -1;
  std::uint32_t sampleRate_ = 0;
  float decayFloat_ = 0;
  float bandwidthFloat_ = 0;
  float dampingFloat_ = 0;
  float bandwidthStateFloat_ = 0;
  std::array<std::unique_ptr<float[]>, kElementCount> floatBuffers_;
  // Reserved memory not in use, and what each element's buffer of either
  // precision holds (in use or spare: never both).
  std::array<std::unique_ptr<double[]>, kElementCount> spareDouble_;
  std::array<std::unique_ptr<float[]>, kElementCount> spareFloat_;
  std::array<std::int32_t, kElementCount> doubleHeld_{};
  std::array<std::int32_t, kElementCount> floatHeld_{};
  bool reserved_ = false;
  float leftDampingStateFloat_ = 0;
  float rightDampingStateFloat_ = 0;
  // Nothing has run since the last clear: clearing again would change nothing.
  bool cleared_ = false;
};

}  // namespace velmora::hallmere

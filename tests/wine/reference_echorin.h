// An independent model of the delay and its streaming rules, kept apart
// from the module's code, to give the graph tests exact
// expected output: coefficients, line lengths, the per-frame loop, the
// preparation on a changed block, bypass, the tail test and the 16-bit
// conversions.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace velmora::wine_test {

using EchorinBlock = std::array<int, 14>;

enum Field : int {
  kMix,
  kLeftDelayLevel,
  kRightDelayLevel,
  kLeftTime,
  kRightTime,
  kLeftSpin,
  kRightSpin,
  kLeftTone,
  kRightTone,
  kGain,
  kLeftRange,
  kRightRange,
  kSpare,
  kBypass
};

inline constexpr EchorinBlock kDefaultProgram = {0,   -136, -136, 14520, 14520, 30, 30,
                                                 100, 100,  -15,  0,     0,     0,  0};
inline constexpr EchorinBlock kOneSecondProgram = {0,   -136, -136, 15000, 15000, 30, 30,
                                                   100, 100,  -15,  1,     1,     0,  0};

// Fields' ranges, in field order.
inline constexpr std::array<std::array<int, 2>, 14> kFieldRanges = {{{-600, 0},
                                                                     {-600, 0},
                                                                     {-600, 0},
                                                                     {1, 15000},
                                                                     {1, 15000},
                                                                     {0, 100},
                                                                     {0, 100},
                                                                     {1, 100},
                                                                     {1, 100},
                                                                     {-200, 200},
                                                                     {0, 2},
                                                                     {0, 2},
                                                                     {0, 100},
                                                                     {0, 1}}};

class ReferenceEchorin {
 public:
  ReferenceEchorin(const EchorinBlock& block, std::uint32_t sampleRate, int inputChannels);

  // Streaming start: prepare as a discontinuity, tone states to zero.
  void Start();
  // New parameters, seen by the next block as a change.
  void SetParameters(const EchorinBlock& block);
  // One engine call: mode 0 first block of a discontinuity, 1 continuing,
  // 2 drain (in is ignored). Writes frames stereo frames to out (none for a
  // drain in bypass, as *produced says). Returns 1 when a drain block finds
  // the tail finished, else 0.
  int Block(int mode, const float* in, float* out, std::size_t frames,
            std::size_t* produced = nullptr);
  bool TailFinished() const;

  std::uint32_t LineLength(int side) const {
    return static_cast<std::uint32_t>(lines_[side].size());
  }
  double DirectGain() const { return direct_; }
  double Send(int side) const { return send_[side]; }

  // 16-bit conversions of the sample path.
  static float FromPcm(std::int16_t sample);
  static std::int16_t ToPcm(float value);
  // Peak of a float block as the meter measures it.
  static float Peak(const float* values, std::size_t count);

 private:
  void Prepare(int mode);

  EchorinBlock block_;
  std::uint32_t rate_;
  int inputChannels_;
  bool changed_ = true;
  bool ready_ = false;
  bool linesCleared_ = false;
  double direct_ = 0, send_[2] = {0, 0}, feedback_[2] = {0, 0};
  double toneCoefficient_[2] = {0, 0}, toneState_[2] = {0, 0};
  bool toneOn_[2] = {false, false};
  bool bypass_ = false;
  bool linesExist_ = false;
  std::vector<double> lines_[2];
  std::uint32_t position_[2] = {0, 0};
};

// Runs a whole stream through the model as the filter would: each input
// chunk (interleaved, frames of inputChannels) is split into blocks of at
// most capacity frames, the first of a discontinuous chunk in mode 0; then
// the drain in blocks of capacity until the tail is finished (nothing in
// bypass). Returns the stereo float output.
struct ModelChunk {
  std::vector<float> samples;
  bool discontinuity = false;
};
std::vector<float> RunModel(ReferenceEchorin& model, const std::vector<ModelChunk>& chunks,
                            int inputChannels, std::size_t capacity, bool drain,
                            std::size_t maxDrainBlocks = 100000);

}  // namespace velmora::wine_test

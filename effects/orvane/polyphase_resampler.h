// A sample-rate converter by a rational factor L/M: a Gaussian-windowed sinc
// split into L phases of N taps, run over a history that carries from call
// to call. Orvane runs four of them to process at twice the stream's rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace velmora::orvane {

class PolyphaseResampler {
 public:
  static constexpr std::int32_t kMinHistory = 2048;

  // Sets the rates, the cutoff (Hz) and the window width (Hz). The table is
  // built when there is none yet or when any of them changed; a change also
  // clears the history. False when the rates give no usable ratio or memory
  // cannot be had; the resampler then has no table and Run produces nothing.
  bool Configure(double inputRate, double outputRate, double cutoff, double width);
  // True when Configure with these values would keep the table as it is.
  bool ConfiguredFor(double inputRate, double outputRate, double cutoff, double width) const {
    return table_ != nullptr && inputRate == inputRate_ && outputRate == outputRate_ &&
           cutoff == cutoff_ && width == width_;
  }

  // Reads count samples from in (every inStride-th float) and writes the
  // outputs to out (every outStride-th float); returns how many it wrote.
  // Each call starts at phase 0 with the next input sample.
  std::int32_t Run(float* out, std::ptrdiff_t outStride, const float* in,
                   std::ptrdiff_t inStride, std::int32_t count);

  // Two resamplers of one configuration over the two channels of a block in
  // lockstep: the same outputs as two calls of Run, in about half the time.
  static std::int32_t RunPair(PolyphaseResampler& left, PolyphaseResampler& right, float* outLeft,
                              float* outRight, std::ptrdiff_t outStride, const float* inLeft,
                              const float* inRight, std::ptrdiff_t inStride, std::int32_t count);

  void ClearHistory();

  bool HasTable() const { return table_ != nullptr; }
  std::int32_t Taps() const { return taps_; }
  std::int32_t UpFactor() const { return up_; }
  std::int32_t DownFactor() const { return down_; }
  double Cutoff() const { return cutoff_; }
  double InputRate() const { return inputRate_; }
  double OutputRate() const { return outputRate_; }
  // Tap i of phase j, as used.
  float Coefficient(std::int32_t phase, std::int32_t tap) const;

 private:
  // Runs lanes resamplers of one configuration and one history position
  // (1 or 2 channels) over count samples each.
  static std::int32_t RunLanes(PolyphaseResampler* const* lanes, int laneCount, float* const* out,
                               std::ptrdiff_t outStride, const float* const* in,
                               std::ptrdiff_t inStride, std::int32_t count);
  void BuildTable();
  void Shift();
  // Appends n samples, every stride-th float of x, after write_.
  void Take(const float* x, std::ptrdiff_t stride, std::int32_t n);
  // Writes a sample at a place of the split history.
  void Store(std::int32_t place, double value) {
    split_[(place & 1) * (historySize_ / 2) + place / 2] = value;
  }

  double gain_ = 1.0;
  std::int32_t taps_ = 0;
  std::int32_t up_ = 0;
  std::int32_t down_ = 0;
  double inputRate_ = 0;
  double outputRate_ = 0;
  double cutoff_ = 0;
  double width_ = 0;
  // Phase j's taps at [j * taps_], widened to double once: every product of
  // a stored sample and a tap is then exact, as the sum asks.
  std::unique_ptr<double[]> table_;
  // Each tap twice, phase after phase, for kernels that compute two outputs
  // of one phase at a time (up to two phases).
  std::unique_ptr<double[]> doubled_;
  // The samples, oldest first; the window of the newest sample ends at
  // write_. When the end is reached the last N - 1 samples move to the start.
  std::unique_ptr<double[]> history_;
  // When two inputs make one output: the same samples split by the parity
  // of their place, even places in the first half and odd in the second, so
  // that the windows of neighbouring outputs lie side by side.
  std::unique_ptr<double[]> split_;
  // Both are allocated this many zeros longer than historySize_: a batch's
  // last whole load of eight may reach one value past the newest sample
  // (a lane it never uses).
  static constexpr std::size_t kReadSlack = 8;
  // Rows for the stretch-major batches (four or eight lanes, 64-byte
  // aligned), or null where those do not run.
  std::unique_ptr<double[]> rowsStore_;
  double* rows_ = nullptr;
  std::int32_t historySize_ = 0;
  std::int32_t write_ = 0;
};

}  // namespace velmora::orvane

// The soak: long runs of hostile audio through one effect while a second
// thread keeps writing its parameters and loading records into it. What is
// the same natively and under Wine lives here: the run's length, the random
// block sizes and formats, the signals, the parameter storm (through the one
// control seam, so the same code drives the portable layer and the COM
// module), the check of every delivered block, and the figures printed at
// the end. The drivers that move the samples live beside their platforms.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "shell/effect_control.h"
#include "shell/format.h"

namespace velmora::soak {

// The largest block the stream hands the effect, in frames.
inline constexpr std::uint32_t kMaxBlockFrames = 65536;

// Seconds of audio per effect: VELMORA_SOAK_MINUTES when set (ten for the
// long run), else the short run's own length.
double AudioSecondsPerEffect(double shortSeconds);
// The engines run far faster than real time, so the stream goes on, past
// its audio if need be, until the second thread has acted this often: 50
// times per second of audio.
inline std::uint64_t StormStepsFor(double seconds) { return static_cast<std::uint64_t>(seconds * 50.0); }

// One connected input format; the output follows the effect's channel rule.
struct StreamFormat {
  std::uint16_t tag;
  std::uint16_t channels;
  std::uint32_t rate;
};
std::vector<StreamFormat> Formats();
std::string Describe(const StreamFormat& format);

// What a block of input holds.
enum class Signal { kMusic, kSilence, kSquare, kNanBurst, kInfinityBurst, kMixed, kCount };

class Plan {
 public:
  explicit Plan(std::uint32_t seed) : random_(seed) {}

  // Log-uniform over 1 .. kMaxBlockFrames, so both tiny and huge blocks come
  // often.
  std::uint32_t BlockFrames();
  Signal NextSignal();
  bool Discontinuity() { return Chance(0.03); }
  // Frames in the next stretch of one format.
  std::uint64_t SegmentFrames(std::uint32_t rate);
  std::size_t Pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_); }
  bool Chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < p; }

  // Fills frames of interleaved input of the signal, float or 16-bit; the
  // 16-bit form of a NaN or infinity burst is full-scale clicks. Returns the
  // count of non-finite samples written.
  std::size_t Fill(Signal signal, float* samples, std::size_t frames, std::uint16_t channels);
  void Fill16(Signal signal, std::int16_t* samples, std::size_t frames, std::uint16_t channels);

 private:
  std::mt19937 random_;
  double phase_ = 0.0;
  std::uint32_t noise_ = 0x12345678u;
};

// The figures of one run.
struct Figures {
  std::uint64_t frames = 0;
  double seconds = 0.0;
  std::uint64_t blocks = 0;
  std::uint64_t deliveries = 0;
  std::uint64_t formatChanges = 0;
  std::uint64_t discontinuities = 0;
  std::uint64_t nonFiniteIn = 0;
  std::uint64_t copiedBlocks = 0;  // delivered as exact copies (bypass)
  double peakOut = 0.0;
  // Faults found in the output.
  std::uint64_t nonFiniteOut = 0;
  std::uint64_t outOfRange = 0;
  std::uint64_t badCopies = 0;
  std::uint64_t streamErrors = 0;
  std::string firstFault;
};

// The second thread: every 0.1 to 2 ms a field written (in range, out of
// range, as text), a program chosen, or a record loaded: one saved earlier
// (taken as it was), one of wild values (clamped where taken), a damaged one
// (wrong length, identifier or size: refused, nothing changed) or another
// effect's (refused). Each result is checked as it
// happens.
class ParameterStorm {
 public:
  // foreign: another effect's saved record.
  ParameterStorm(IEffectControl& control, std::vector<std::uint8_t> foreign, std::uint32_t seed);
  ~ParameterStorm() { Stop(); }
  void Start();
  void Stop();

  std::uint64_t writes = 0;
  std::uint64_t programs = 0;
  std::uint64_t validLoads = 0;
  std::uint64_t wildLoads = 0;
  std::uint64_t damagedLoads = 0;
  std::uint64_t foreignLoads = 0;
  std::uint64_t faults = 0;
  std::string firstFault;

  // Called on the second thread as it begins and ends (a COM apartment
  // there); null for nothing.
  void (*threadBegins)() = nullptr;
  void (*threadEnds)() = nullptr;

  std::uint64_t Loads() const { return validLoads + wildLoads + damagedLoads + foreignLoads; }
  // Actions taken so far; any thread may ask while it runs.
  std::uint64_t Steps() const { return steps_.load(std::memory_order_relaxed); }

 private:
  void Run();
  void Step();
  void Fault(const std::string& what);
  void CheckFieldsInRange(const char* after);

  IEffectControl& control_;
  std::vector<std::uint8_t> foreign_;
  std::vector<std::vector<std::uint8_t>> saved_;
  std::mt19937 random_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> steps_{0};
  std::thread thread_;
};

// The check of every delivered block. A float sample must be finite and
// within the effect's bound; the one exception is a block delivered as an
// exact copy of its input (bypass), which may carry the input's NaNs and
// infinities, and must then be a copy bit for bit (a mono input copied to
// both channels of a stereo output).
class OutputCheck {
 public:
  OutputCheck(double bound, Figures& figures) : bound_(bound), figures_(figures) {}
  // in: the block's input as it was before the effect saw it, or null for a
  // drained tail.
  void Float(const float* in, std::uint16_t inChannels, const float* out,
             std::uint16_t outChannels, std::size_t frames);

 private:
  void Fault(const std::string& what);

  double bound_;
  Figures& figures_;
};

// The largest magnitude a float output may reach on input within full
// scale, whatever the settings, and why.
struct OutputBound {
  double bound;
  const char* reason;
};
OutputBound BoundFor(const std::string& effect);

// Memory and handles at a moment, as the platform counts them; zero where
// it has no such count.
struct Usage {
  std::size_t heap = 0;
  std::size_t resident = 0;  // RSS natively, private bytes under Wine
  std::size_t handles = 0;   // open descriptors natively, kernel handles under Wine
  std::size_t gdi = 0;
  std::size_t user = 0;
};

// A seed of its own for each effect, so that every run of one effect is
// the same run.
std::uint32_t SeedFor(const std::string& effect, std::uint32_t salt);

// The run's order, the same on every platform: the second thread started;
// every format once, each opening with the largest block, so that what the
// engine and the steps keep for their largest need is had; the checkpoint;
// random stretches until both the audio and the second thread's actions
// are done; the end. Checkpoint and end are measured alike: the second
// thread still, the first program, a stretch in the last format, then
// settled (a platform may stop its graph there): an engine's buffers follow
// its settings (a room's size, its precision), and only what remains beyond
// them is growth.
struct Driver {
  std::function<void(const StreamFormat&, std::uint64_t frames, bool largestFirst)> segment;
  std::function<const Figures&()> results;
  std::function<void()> settled;  // may be empty
  std::function<Usage()> measure;
};
struct Checkpoints {
  Usage start;
  Usage end;
};
Checkpoints RunSoak(const Driver& driver, ParameterStorm& storm, IEffectControl& control,
                    double seconds, std::uint32_t seed);

// What every soak expects of its output and of the second thread's calls.
void ExpectSoundRun(const Figures& figures, const ParameterStorm& storm);

void PrintFigures(const std::string& effect, const Figures& figures, const ParameterStorm& storm,
                  const Usage& start, const Usage& end, std::size_t peakResident, double bound);

}  // namespace velmora::soak

/*
 * Synthesises the built-in test signal frame by frame and writes it to a sound file. TestSignal
 * fixes every event position from the total length when it is constructed. Fill advances a running
 * position through Frame, which sums the clicks, the arpeggio and the noise burst for one frame.
 * The noise generator and the low-pass state advance only as frames are produced in order.
 * WriteTestSignal calls Fill block by block, converts to 16-bit when asked, and commits the
 * temporary file only after every block is written and the file is closed.
 */
#include "generate.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "audio_file.h"
#include "cli_error.h"
#include "error_words.h"
#include "partial_output.h"

namespace velmora::cli {

namespace {

constexpr std::uint32_t kNoiseSeed = 0x2545F491u;
constexpr double kNotes[4] = {440.0, 523.2511306011972, 659.2551138257398, 880.0};  // A C E A
constexpr double kAttackSeconds = 0.005;
constexpr double kReleaseSeconds = 0.02;
constexpr std::size_t kWriteBlock = 4096;

// Truncates: At(48000, 0.075) is 3600, and At(10, 0.07) is 0.
std::uint64_t At(std::uint64_t total, double fraction) {
  return static_cast<std::uint64_t>(static_cast<double>(total) * fraction);
}

// Rises from 0 to 1 along half a cosine as x goes from 0 to 1.
double RaisedCosine(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return 0.5 - 0.5 * std::cos(std::numbers::pi * x);
}

}  // namespace

// With 48000 frames the clicks fall at 960, 3360 and 5760, notes of 3600 frames run from 8640 to
// 23040, noise runs from 24960 to 32640, and silence follows. The note length is kept at least 1
// so Frame never divides by zero.
TestSignal::TestSignal(std::uint32_t sampleRate, std::uint16_t channels, std::uint64_t totalFrames)
    : rate_(sampleRate),
      channels_(channels),
      total_(totalFrames),
      noiseState_(kNoiseSeed),
      clicks_{At(totalFrames, 0.02), At(totalFrames, 0.07), At(totalFrames, 0.12)},
      arpeggioStart_(At(totalFrames, 0.18)),
      noteLength_(std::max<std::uint64_t>(1, At(totalFrames, 0.075))),
      noiseStart_(At(totalFrames, 0.52)),
      noiseEnd_(At(totalFrames, 0.68)) {}

double TestSignal::NextNoise() {
  // xorshift32
  std::uint32_t x = noiseState_;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  noiseState_ = x;
  // x spans [0, 2^32); dividing by 2^31 gives [0, 2), and subtracting one gives [-1, 1).
  return static_cast<double>(x) / 2147483648.0 - 1.0;
}

void TestSignal::Frame(std::uint64_t n, float* out) {
  double left = 0;
  double right = 0;
  const double peak = kTestSignalPeak;

  // Clicks: both sides, then the left alone, then the right alone (a mono
  // signal has all three).
  const bool stereo = channels_ == 2;
  if (n == clicks_[0]) left = right = peak;
  if (n == clicks_[1]) left = peak;
  if (n == clicks_[2]) (stereo ? right : left) = peak;

  // The arpeggio: four notes, each with a short rise, an exponential decay
  // and a short fall to silence, panned alternately left and right.
  if (n >= arpeggioStart_ && n < arpeggioStart_ + 4 * noteLength_) {
    const std::uint64_t offset = n - arpeggioStart_;
    const std::uint64_t note = offset / noteLength_;
    const double t = static_cast<double>(offset % noteLength_) / rate_;
    const double length = static_cast<double>(noteLength_) / rate_;
    // Attack and release are capped at a quarter of the note, so a very short note still rises and
    // falls. RaisedCosine clamps, so each ramp factor is 1 outside its own ramp, and the
    // exponential decay ends near e^-3, about 5% of its start.
    const double attack = std::min(kAttackSeconds, length / 4);
    const double release = std::min(kReleaseSeconds, length / 4);
    const double envelope = RaisedCosine(t / attack) * std::exp(-3.0 * t / length) *
                            RaisedCosine((length - t) / release);
    const double tone = peak * envelope * std::sin(2.0 * std::numbers::pi * kNotes[note] * t);
    // Mono takes the full-gain branch for every note.
    const bool leftLouder = !stereo || note % 2 == 0;
    left += tone * (leftLouder ? 1.0 : 0.7);
    right += tone * (leftLouder ? 0.7 : 1.0);
  }

  // Noise: white noise blended with a low-passed copy, for a darker colour,
  // rising quickly and fading out over the burst.
  if (n >= noiseStart_ && n < noiseEnd_) {
    const double t = static_cast<double>(n - noiseStart_) / rate_;
    const double length = static_cast<double>(noiseEnd_ - noiseStart_) / rate_;
    const double fade = 1.0 - t / length;
    const double envelope = RaisedCosine(t / std::min(kAttackSeconds, length / 4)) * fade * fade;
    double sides[2] = {0, 0};
    for (int c = 0; c < channels_; ++c) {
      const double white = NextNoise();
      // A one-pole low-pass per channel with coefficient 0.2; its state carries over from frame to
      // frame, so it must see frames in order.
      lowpass_[c] += 0.2 * (white - lowpass_[c]);
      sides[c] = peak * envelope * (0.4 * white + 0.6 * lowpass_[c]);
    }
    left += sides[0];
    right += stereo ? sides[1] : sides[0];
  }

  out[0] = static_cast<float>(left);
  if (stereo) out[1] = static_cast<float>(right);
}

std::size_t TestSignal::Fill(float* out, std::size_t maxFrames) {
  const auto frames = static_cast<std::size_t>(
      std::min<std::uint64_t>(maxFrames, total_ - std::min(position_, total_)));
  for (std::size_t i = 0; i < frames; ++i) Frame(position_ + i, out + i * channels_);
  position_ += frames;
  return frames;
}

std::int16_t ToPcm16(float value) {
  const double scaled = std::nearbyint(static_cast<double>(value) * 32767.0);
  // NaN never equals itself, so it becomes silence; infinities are clamped to the limits below.
  if (!(scaled == scaled)) return 0;
  // 1.0 scales to 32767 and -1.0 to -32767; only values below about -1.00003 reach -32768.
  return static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

GeneratedFile WriteTestSignal(const GenerateOptions& options) {
  const auto frames =
      static_cast<std::uint64_t>(std::llround(options.seconds * options.sampleRate));
  // At 44100 Hz, 0.00001 seconds rounds to 0 frames and is refused.
  if (frames == 0) throw UsageError("generate: --seconds is too short for a single frame");

  const int container = RequireOutputContainer(options.output, SF_FORMAT_WAV);
  const int format = container | (options.floatSamples ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);

  PartialOutput partial(options.output);
  AudioFile file = AudioFile::Create(partial.TemporaryPath(), format, options.sampleRate,
                                     options.channels, options.output);
  TestSignal signal(options.sampleRate, options.channels, frames);
  const std::size_t samples = kWriteBlock * options.channels;
  const auto floats = std::make_unique<float[]>(samples);
  const auto shorts = std::make_unique<std::int16_t[]>(samples);
  for (;;) {
    const std::size_t n = signal.Fill(floats.get(), kWriteBlock);
    if (n == 0) break;
    bool written = false;
    if (options.floatSamples) {
      written = file.WriteFrames(floats.get(), n);
    } else {
      for (std::size_t i = 0; i < n * options.channels; ++i) shorts[i] = ToPcm16(floats[i]);
      written = file.WriteFrames(shorts.get(), n);
    }
    // Throwing here skips Close and Commit, so options.output is not committed.
    if (!written) throw RuntimeError(CannotWrite(options.output, file.WriteError()));
  }
  file.Close();
  // Close comes before Commit, so the file is complete before it is committed to options.output.
  partial.Commit();
  return {frames, format};
}

}  // namespace velmora::cli

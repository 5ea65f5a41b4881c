#include "soak_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "shell/record_header.h"

namespace velmora::soak {

double AudioSecondsPerEffect(double shortSeconds) {
  const char* minutes = std::getenv("VELMORA_SOAK_MINUTES");
  if (minutes != nullptr && *minutes != '\0') {
    const double m = std::strtod(minutes, nullptr);
    if (m > 0.0) return m * 60.0;
  }
  return shortSeconds;
}

std::vector<StreamFormat> Formats() {
  std::vector<StreamFormat> formats;
  for (const std::uint32_t rate : {8000u, 44100u, 48000u, 96000u}) {
    for (const std::uint16_t tag : {kFormatTagPcm, kFormatTagFloat}) {
      for (const std::uint16_t channels : {std::uint16_t{1}, std::uint16_t{2}}) {
        formats.push_back({tag, channels, rate});
      }
    }
  }
  return formats;
}

std::string Describe(const StreamFormat& f) {
  return std::string(f.tag == kFormatTagPcm ? "16-bit " : "float ") +
         (f.channels == 1 ? "mono " : "stereo ") + std::to_string(f.rate) + " Hz";
}

// --- Plan

std::uint32_t Plan::BlockFrames() {
  const double top = std::log(static_cast<double>(kMaxBlockFrames) + 1.0);
  const double frames = std::exp(std::uniform_real_distribution<double>(0.0, top)(random_));
  return std::clamp(static_cast<std::uint32_t>(frames), 1u, kMaxBlockFrames);
}

Signal Plan::NextSignal() {
  // Music most of the time; each hostile kind often enough to come round
  // many times a minute.
  constexpr int kWeights[] = {40, 15, 15, 10, 10, 10};
  static_assert(std::size(kWeights) == static_cast<std::size_t>(Signal::kCount));
  int pick = std::uniform_int_distribution<int>(0, 99)(random_);
  for (int i = 0; i < static_cast<int>(Signal::kCount); ++i) {
    if (pick < kWeights[i]) return static_cast<Signal>(i);
    pick -= kWeights[i];
  }
  return Signal::kMusic;
}

std::uint64_t Plan::SegmentFrames(std::uint32_t rate) {
  return static_cast<std::uint64_t>(std::uniform_real_distribution<double>(0.1, 2.0)(random_) *
                                    rate);
}

std::size_t Plan::Fill(Signal signal, float* samples, std::size_t frames, std::uint16_t channels) {
  const std::size_t count = frames * channels;
  const double step = std::uniform_real_distribution<double>(0.001, 0.3)(random_);
  const float level = std::uniform_real_distribution<float>(0.05f, 0.9f)(random_);
  if (signal == Signal::kSilence) {
    std::fill(samples, samples + count, 0.0f);
    return 0;
  }
  if (signal == Signal::kSquare) {
    const std::size_t half = 1 + Pick(400);
    for (std::size_t f = 0; f < frames; ++f) {
      const float v = ((f / half) % 2 == 0) ? 1.0f : -1.0f;
      for (std::uint16_t c = 0; c < channels; ++c) samples[f * channels + c] = v;
    }
    return 0;
  }
  for (std::size_t f = 0; f < frames; ++f) {
    phase_ += step;
    noise_ = noise_ * 1664525u + 1013904223u;
    const double n = static_cast<double>(noise_ >> 8) / 16777216.0 - 0.5;
    const double v = 0.7 * std::sin(phase_) + 0.2 * std::sin(phase_ * 2.71) + 0.1 * n;
    for (std::uint16_t c = 0; c < channels; ++c) {
      samples[f * channels + c] = static_cast<float>(level * (c == 0 ? v : -v));
    }
  }
  if (phase_ > 1e6) phase_ = 0.0;
  std::size_t poisoned = 0;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  if (signal == Signal::kNanBurst || signal == Signal::kInfinityBurst) {
    const std::size_t length = std::min(count, 1 + Pick(2000));
    const std::size_t at = Pick(count - length + 1);
    for (std::size_t i = at; i < at + length; ++i) {
      samples[i] = signal == Signal::kNanBurst ? nan : (i % 2 == 0 ? inf : -inf);
    }
    poisoned = length;
  } else if (signal == Signal::kMixed) {
    const std::size_t scattered = std::min(count, 1 + Pick(64));
    for (std::size_t k = 0; k < scattered; ++k) {
      const std::size_t i = Pick(count);
      const std::size_t kind = Pick(4);
      const float bad = kind == 0 ? nan : kind == 1 ? inf : kind == 2 ? -inf : 0.0f;
      if (std::isfinite(samples[i]) && kind != 3) ++poisoned;
      samples[i] = bad;
    }
  }
  return poisoned;
}

void Plan::Fill16(Signal signal, std::int16_t* samples, std::size_t frames,
                  std::uint16_t channels) {
  // Built as floats in place of the 16-bit samples' own memory would need a
  // block twice their size, so each frame is made and converted at once.
  const std::size_t count = frames * channels;
  if (signal == Signal::kSilence) {
    std::fill(samples, samples + count, std::int16_t{0});
    return;
  }
  const double step = std::uniform_real_distribution<double>(0.001, 0.3)(random_);
  const double level = std::uniform_real_distribution<double>(0.05, 0.9)(random_);
  const std::size_t half = 1 + Pick(400);
  for (std::size_t f = 0; f < frames; ++f) {
    phase_ += step;
    const double v = signal == Signal::kSquare ? (((f / half) % 2 == 0) ? 1.0 : -1.0)
                                               : level * std::sin(phase_);
    for (std::uint16_t c = 0; c < channels; ++c) {
      const double s = c == 0 ? v : -v;
      samples[f * channels + c] =
          static_cast<std::int16_t>(std::clamp(std::lround(s * 32768.0), -32768L, 32767L));
    }
  }
  if (phase_ > 1e6) phase_ = 0.0;
  if (signal == Signal::kNanBurst || signal == Signal::kInfinityBurst || signal == Signal::kMixed) {
    // Full-scale clicks stand in for what 16 bits cannot hold.
    const std::size_t clicks = std::min(count, 1 + Pick(200));
    for (std::size_t k = 0; k < clicks; ++k) {
      samples[Pick(count)] = Pick(2) == 0 ? std::int16_t{32767} : std::int16_t{-32768};
    }
  }
}

// --- ParameterStorm

ParameterStorm::ParameterStorm(IEffectControl& control, std::vector<std::uint8_t> foreign,
                               std::uint32_t seed)
    : control_(control), foreign_(std::move(foreign)), random_(seed) {}

void ParameterStorm::Start() {
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
}

void ParameterStorm::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void ParameterStorm::Run() {
  if (threadBegins != nullptr) threadBegins();
  std::uniform_int_distribution<int> pause(100, 2000);
  while (!stop_) {
    Step();
    steps_.fetch_add(1, std::memory_order_relaxed);
    std::this_thread::sleep_for(std::chrono::microseconds(pause(random_)));
  }
  if (threadEnds != nullptr) threadEnds();
}

void ParameterStorm::Fault(const std::string& what) {
  if (faults++ == 0) firstFault = what;
}

void ParameterStorm::CheckFieldsInRange(const char* after) {
  const EffectDescriptor& d = control_.Descriptor();
  for (std::size_t i = 0; i < d.FieldCount(); ++i) {
    const std::int32_t v = control_.GetField(i);
    if (v < d.fields[i].minimum || v > d.fields[i].maximum) {
      Fault(std::string(d.fields[i].name) + " = " + std::to_string(v) + " after " + after);
    }
  }
}

void ParameterStorm::Step() {
  const EffectDescriptor& d = control_.Descriptor();
  const std::size_t fieldCount = d.FieldCount();
  auto pick = [this](std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(random_);
  };
  auto inRange = [&](std::size_t field) {
    return static_cast<std::int32_t>(pick(d.fields[field].minimum, d.fields[field].maximum));
  };
  const std::size_t field = static_cast<std::size_t>(pick(0, static_cast<std::int64_t>(fieldCount) - 1));
  const int action = static_cast<int>(pick(0, 99));

  if (action < 40) {
    control_.PutField(field, inRange(field));
    ++writes;
  } else if (action < 50) {
    // Beyond either end, as far as 32 bits go: clamped.
    const FieldSpec& spec = d.fields[field];
    const std::int32_t wild = pick(0, 1) == 0
                                  ? static_cast<std::int32_t>(pick(INT_MIN, INT_MAX))
                                  : (pick(0, 1) == 0 ? spec.minimum - 1 : spec.maximum + 1);
    control_.PutField(field, wild);
    ++writes;
    const std::int32_t v = control_.GetField(field);
    if (v < spec.minimum || v > spec.maximum) {
      Fault(std::string(spec.name) + " kept " + std::to_string(v) + " after writing " +
            std::to_string(wild));
    }
  } else if (action < 55) {
    static const char* const kTexts[] = {"12", "-99999999999", "abc", "", "1e9", " 7 ", "-0"};
    control_.PutFieldText(field, kTexts[pick(0, std::size(kTexts) - 1)]);
    ++writes;
  } else if (action < 60) {
    const std::size_t program = static_cast<std::size_t>(pick(0, static_cast<std::int64_t>(control_.ProgramCount()) + 2));
    const bool selected = control_.SelectProgram(program);
    if (selected != (program < control_.ProgramCount())) {
      Fault("program " + std::to_string(program) + (selected ? " selected" : " refused"));
    }
    ++programs;
  } else if (action < 90) {
    const std::size_t size = control_.RecordSize();
    std::vector<std::uint8_t> record(size);
    std::vector<std::uint8_t> before(size);
    control_.SaveRecord(before);
    const int kind = static_cast<int>(pick(0, 99));
    if (kind < 40) {
      // A record saved earlier in the run, as a preset is recalled: taken,
      // and saved again the same.
      if (saved_.size() < 8) saved_.push_back(before);
      else if (pick(0, 1) == 0) saved_[static_cast<std::size_t>(pick(0, 7))] = before;
      record = saved_[static_cast<std::size_t>(pick(0, static_cast<std::int64_t>(saved_.size()) - 1))];
      if (!control_.LoadRecord(record)) Fault("a saved record was refused");
      ++validLoads;
      std::vector<std::uint8_t> after(size);
      control_.SaveRecord(after);
      if (after != record) Fault("a saved record did not load as it was");
      return;
    }
    record = before;
    if (kind < 60) {
      // The header intact, every value wild: clamped where it is taken.
      for (std::size_t i = 0; (i + 1) * 4 + kRecordHeaderSize <= size; ++i) {
        WriteRecordField(record.data(), i, static_cast<std::int32_t>(pick(INT_MIN, INT_MAX)));
      }
      const bool loaded = control_.LoadRecord(record);
      ++wildLoads;
      CheckFieldsInRange("a record of wild values");
      std::vector<std::uint8_t> after(size);
      control_.SaveRecord(after);
      if (!loaded && after != before) Fault("a refused record of wild values changed the settings");
      return;
    }
    bool loaded = false;
    const char* what = "";
    if (kind < 85) {
      const int damage = static_cast<int>(pick(0, 3));
      if (damage == 0) {
        what = "a record with a wrong length";
        // A length the effect reads none of (it may read older, shorter
        // records, and takes what a stream would of a longer span).
        std::int32_t wrong = 0;
        do {
          wrong = static_cast<std::int32_t>(size) +
                  4 * static_cast<std::int32_t>(pick(1, 8)) * (pick(0, 1) ? 1 : -1);
        } while (std::find(d.acceptedRecordLengths.begin(), d.acceptedRecordLengths.end(), wrong) !=
                 d.acceptedRecordLengths.end());
        WriteRecordHeader(record.data(), wrong, d.parametersIid);
      } else if (damage == 1) {
        what = "a record with a damaged identifier";
        record[4 + static_cast<std::size_t>(pick(0, 15))] ^= static_cast<std::uint8_t>(1u << pick(0, 7));
      } else if (damage == 2) {
        what = "a cut record";
        record.resize(static_cast<std::size_t>(pick(0, static_cast<std::int64_t>(size) - 1)));
      } else {
        // Bytes after a whole record: the dialog-page plug-ins read the
        // record as a stream would and leave what follows unread, the
        // compressors refuse it. Either way the settings stay sound.
        record.resize(size + static_cast<std::size_t>(pick(1, 64)), 0xA5);
        control_.LoadRecord(record);
        ++damagedLoads;
        CheckFieldsInRange("a record with bytes after it");
        return;
      }
      loaded = control_.LoadRecord(record);
      ++damagedLoads;
    } else {
      what = "another effect's record";
      loaded = control_.LoadRecord(foreign_);
      ++foreignLoads;
    }
    std::vector<std::uint8_t> after(size);
    control_.SaveRecord(after);
    if (loaded) Fault(std::string(what) + " was loaded");
    if (after != before) Fault(std::string(what) + " changed the settings");
  } else {
    // What a panel reads meanwhile.
    char text[64];
    control_.FieldText(field, action % 2 == 0 ? TextForm::kReadout : TextForm::kEdit, text,
                       sizeof text);
    for (std::size_t m = 0; m < control_.MeterCount(); ++m) {
      const float level = control_.ReadMeterLevel(m);
      if (!std::isfinite(level)) Fault("meter " + std::to_string(m) + " reads a non-finite level");
    }
  }
}

// --- OutputCheck

void OutputCheck::Fault(const std::string& what) {
  if (figures_.firstFault.empty()) figures_.firstFault = what;
}

void OutputCheck::Float(const float* in, std::uint16_t inChannels, const float* out,
                        std::uint16_t outChannels, std::size_t frames) {
  const std::size_t count = frames * outChannels;
  double peak = 0.0;
  bool sound = true;
  for (std::size_t i = 0; i < count; ++i) {
    const double v = std::fabs(static_cast<double>(out[i]));
    if (!(v <= bound_)) sound = false;
    else peak = std::max(peak, v);
  }
  if (sound) {
    figures_.peakOut = std::max(figures_.peakOut, peak);
    return;
  }
  // Only an exact copy of the input may carry what is not sound.
  bool copy = in != nullptr;
  for (std::size_t f = 0; copy && f < frames; ++f) {
    for (std::uint16_t c = 0; c < outChannels; ++c) {
      const float expected = in[f * inChannels + std::min<std::uint16_t>(c, inChannels - 1)];
      if (std::bit_cast<std::uint32_t>(expected) != std::bit_cast<std::uint32_t>(out[f * outChannels + c])) {
        copy = false;
        break;
      }
    }
  }
  if (copy) {
    ++figures_.copiedBlocks;
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(out[i])) {
      if (figures_.nonFiniteOut++ == 0) {
        Fault("non-finite output at sample " + std::to_string(i) + " of a block of " +
              std::to_string(frames) + " frames" + (in == nullptr ? " (tail)" : ""));
      }
    } else if (std::fabs(out[i]) > bound_) {
      if (figures_.outOfRange++ == 0) {
        Fault("output " + std::to_string(out[i]) + " beyond " + std::to_string(bound_));
      }
    }
  }
}

// --- Bounds

// Input never exceeds full scale (1.0); the bounds follow from the largest
// gains the fields allow.
OutputBound BoundFor(const std::string& effect) {
  if (effect == "orvane") {
    // Inputs and ceiling at most 0 dB; the ceiling clips every sample, and
    // the dither scales by its headroom and adds noise of a few 16-bit steps.
    return {1.001, "the ceiling (at most 0 dB) clips every sample; dither adds a few 16-bit steps"};
  }
  if (effect == "tavelin") {
    // The compressor's own gain never exceeds unity; input and output gains
    // add at most +30 dB each.
    return {1001.0, "input and output gain at most +30 dB each, the compression gain at most unity"};
  }
  if (effect == "swirlen") {
    // Gain at most +20 dB over dry (at most 0 dB) plus wet (at most 0 dB)
    // through all-passes of unit gain with 99 % feedback: 10 * (1 + 100).
    return {1010.0, "gain +20 dB over dry plus wet, the wet resonating at most 1/(1 - 0.99)"};
  }
  if (effect == "echorin") {
    // Gain at most +20 dB; with Spin at 100 % a line keeps all it is sent,
    // so an echo can sum every frame of a stretch (at most 2 s at 96 kHz
    // here; a new stream empties the lines): 10 * (1 + 192000).
    return {2e6, "gain +20 dB; at 100 % spin a line sums every frame of a stretch of at most 192000"};
  }
  if (effect == "hallmere") {
    // Input, dry and verb at most +6 dB each: dry 2 * 2; the tank loses at
    // least a fifth per pass (decay at most 0.8), so its repeats sum to at
    // most 5 times one pass, through diffusers whose ringing is taken as 16
    // times: 4 + 2 * 2 * 0.6 * 5 * 16 = 196.
    return {200.0, "input, dry and verb +6 dB; the tank's repeats at most 5 times a pass, diffusers 16 times"};
  }
  if (effect == "mirellon") {
    // Input and output +6 dB each and eight sections of at most +24 dB that
    // may all sit on one frequency: 2 * 2 * 15.85^8, twice that for a
    // section's ringing on a square's edges.
    return {3.2e10, "input and output +6 dB, eight sections of +24 dB on one frequency, ringing twice"};
  }
  return {1.0, "an effect of unknown gain"};
}

// --- The run

std::uint32_t SeedFor(const std::string& effect, std::uint32_t salt) {
  std::uint32_t seed = 2166136261u;
  for (const char c : effect) seed = (seed ^ static_cast<std::uint8_t>(c)) * 16777619u;
  return seed ^ salt;
}

Checkpoints RunSoak(const Driver& d, ParameterStorm& storm, IEffectControl& control,
                    double seconds, std::uint32_t seed) {
  const std::vector<StreamFormat> formats = Formats();
  Plan order(seed);
  storm.Start();
  for (const StreamFormat& f : formats) d.segment(f, f.rate / 10 + kMaxBlockFrames, true);
  auto settle = [&] {
    storm.Stop();
    control.SelectProgram(0);
    d.segment(formats.back(), formats.back().rate / 10, false);
    if (d.settled) d.settled();
    return d.measure();
  };
  Checkpoints c;
  c.start = settle();
  storm.Start();
  const std::uint64_t steps = StormStepsFor(seconds);
  while (d.results().seconds < seconds || storm.Steps() < steps) {
    const StreamFormat& f = formats[order.Pick(formats.size())];
    d.segment(f, order.SegmentFrames(f.rate), false);
    if (d.results().streamErrors > 0) break;
  }
  c.end = settle();
  return c;
}

void ExpectSoundRun(const Figures& f, const ParameterStorm& storm) {
  EXPECT_EQ(f.nonFiniteOut, 0u) << f.firstFault;
  EXPECT_EQ(f.outOfRange, 0u) << f.firstFault;
  EXPECT_EQ(f.streamErrors, 0u) << f.firstFault;
  EXPECT_EQ(storm.faults, 0u) << storm.firstFault;
  EXPECT_GT(storm.Loads(), 0u);
}

// --- Figures

void PrintFigures(const std::string& effect, const Figures& f, const ParameterStorm& s,
                  const Usage& start, const Usage& end, std::size_t peakResident, double bound) {
  std::printf(
      "soak %s: %.1f s of audio (%" PRIu64 " frames) in %" PRIu64 " blocks (%" PRIu64
      " deliveries), %" PRIu64 " format changes, %" PRIu64 " discontinuities, %" PRIu64
      " non-finite input samples, %" PRIu64 " bypassed blocks carrying them\n",
      effect.c_str(), f.seconds, f.frames, f.blocks, f.deliveries, f.formatChanges,
      f.discontinuities, f.nonFiniteIn, f.copiedBlocks);
  std::printf("soak %s: %" PRIu64 " parameter writes, %" PRIu64 " programs, %" PRIu64
              " record loads (%" PRIu64 " valid, %" PRIu64 " wild values, %" PRIu64
              " damaged, %" PRIu64 " foreign)\n",
              effect.c_str(), s.writes, s.programs, s.Loads(), s.validLoads, s.wildLoads,
              s.damagedLoads, s.foreignLoads);
  std::printf("soak %s: peak output %.4f (bound %.4g); heap %zu -> %zu bytes, resident %zu -> "
              "%zu KiB (peak %zu KiB), handles %zu -> %zu, GDI %zu -> %zu, USER %zu -> %zu\n",
              effect.c_str(), f.peakOut, bound, start.heap, end.heap, start.resident / 1024,
              end.resident / 1024, peakResident / 1024, start.handles, end.handles, start.gdi,
              end.gdi, start.user, end.user);
  std::fflush(stdout);
}

}  // namespace velmora::soak

// The two compressor modules as their graph tests see them: each module's
// entry in the harness's table of modules, record size, meters and settings
// that make the engine work hard, and a reference that runs the portable
// processor on the same samples.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "effects/orvane/orvane_fields.h"
#include "effects/orvane/orvane_processor.h"
#include "effects/orvane/win/orvane_parameters.h"
#include "effects/tavelin/tavelin_fields.h"
#include "effects/tavelin/tavelin_processor.h"
#include "effects/tavelin/win/tavelin_parameters.h"
#include "graph_assertions.h"
#include "shell/engine_call.h"

namespace velmora::wine_test {

using Setting = std::pair<int, int>;  // parameter id, value

struct OrvaneTraits {
  using Parameters = IOrvaneParameters;
  using Processor = orvane::OrvaneProcessor;
  static const ModuleSpec& Details() { return *FindModuleSpec("orvane"); }
  static constexpr int kRecordSize = 56;
  static constexpr int kParameterCount = orvane::kParameterCount;
  static constexpr int kMeterCount = orvane::kMeterCount;
  // Meter values right after streaming starts or stops.
  static std::vector<float> RestingMeters() { return {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f}; }
  // The limiter deep in gain reduction with a fast rise, HARD mode.
  static std::vector<Setting> Hard() {
    return {{orvane::kThreshold, -1200}, {orvane::kRelease, 10}, {orvane::kCeiling, -100}};
  }
  // Both stages at twice the rate, with shaped dither.
  static std::vector<Setting> Soft() {
    return {{orvane::kThreshold, -900},
            {orvane::kRelease, 5},
            {orvane::kCeiling, -50},
            {orvane::kKnee, orvane::kKneeSoft},
            {orvane::kDither, orvane::kDitherOn}};
  }
  // A parameter that is stored with its range and its record offset.
  static constexpr int kStoredId = orvane::kThreshold;
  static constexpr int kStoredOffset = 20;
  static constexpr int kStoredMinimum = -3000;
};

struct TavelinTraits {
  using Parameters = ITavelinParameters;
  using Processor = tavelin::TavelinProcessor;
  static const ModuleSpec& Details() { return *FindModuleSpec("tavelin"); }
  static constexpr int kRecordSize = 68;
  static constexpr int kParameterCount = tavelin::kParameterCount;
  static constexpr int kMeterCount = 1;
  static std::vector<float> RestingMeters() { return {0.0f}; }
  // Hard knee, fast attack, limiter and clip on.
  static std::vector<Setting> Hard() {
    return {{tavelin::kThreshold, -2000},         {tavelin::kRatio, 400}, {tavelin::kAttack, 100},
            {tavelin::kKnee, tavelin::kKneeHard}, {tavelin::kWall, 1},    {tavelin::kCeiling, -300},
            {tavelin::kOutputGain, 600}};
  }
  // Soft knee, peak detection, programme-dependent release, input meter.
  static std::vector<Setting> Soft() {
    return {{tavelin::kThreshold, -1500},
            {tavelin::kRatio, 1000},
            {tavelin::kDetector, tavelin::kDetectorPeak},
            {tavelin::kAutoRelease, 1},
            {tavelin::kMeterMode, tavelin::kMeterInput}};
  }
  static constexpr int kStoredId = tavelin::kThreshold;
  static constexpr int kStoredOffset = 20;
  static constexpr int kStoredMinimum = -6000;
};

// The portable processor fed as the filter feeds it: the settings, then the
// input format, then the start of streaming, then one call per media sample.
template <class Traits>
class Reference {
 public:
  Reference(const std::vector<Setting>& settings, WORD tag, WORD channels, DWORD rate) {
    for (const auto& [id, value] : settings) processor_.Engine().SetValue(id, value);
    format_.formatTag = tag;
    format_.channels = channels;
    format_.sampleRate = rate;
    format_.bitsPerSample = tag == WAVE_FORMAT_PCM ? 16 : 32;
    format_.blockAlign = static_cast<std::uint16_t>(format_.bitsPerSample / 8 * channels);
    format_.avgBytesPerSecond = rate * format_.blockAlign;
    processor_.SetInputFormat(format_);
    started_ = processor_.StartStreaming();
  }

  HRESULT Started() const { return started_; }
  // A setting changed between two blocks, as a panel changes it.
  void Set(int id, int value) { processor_.Engine().SetValue(id, value); }

  std::vector<float> Float(std::vector<float> samples, bool discontinuity) {
    std::uint32_t frames = static_cast<std::uint32_t>(samples.size() / format_.channels);
    std::uint32_t outFrames = frames;
    processor_.ProcessFloat(Mode(discontinuity), samples.data(), &frames, samples.data(),
                            &outFrames);
    samples.resize(outFrames * format_.channels);
    return samples;
  }

  std::vector<std::int16_t> Pcm(std::vector<std::int16_t> samples, bool discontinuity) {
    std::uint32_t frames = static_cast<std::uint32_t>(samples.size() / format_.channels);
    std::uint32_t outFrames = frames;
    ProcessInt16(processor_, Mode(discontinuity), samples.data(), &frames, samples.data(),
                 &outFrames, format_.channels, format_.channels);
    samples.resize(outFrames * format_.channels);
    return samples;
  }

  float ReadMeter(int slot) { return processor_.Engine().ReadMeter(slot); }

 private:
  static ProcessMode Mode(bool discontinuity) {
    return discontinuity ? kProcessFirst : kProcessContinue;
  }

  typename Traits::Processor processor_;
  ConnectedFormat format_{};
  HRESULT started_ = E_FAIL;
};

// Byte-for-byte equality of two sample sequences, with the first difference.
template <class T>
::testing::AssertionResult SameSamples(const std::vector<T>& expected,
                                       const std::vector<T>& actual) {
  if (expected.size() != actual.size()) {
    return ::testing::AssertionFailure()
           << "expected " << expected.size() << " samples, got " << actual.size();
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (std::memcmp(&expected[i], &actual[i], sizeof(T)) != 0) {
      return ::testing::AssertionFailure()
             << "sample " << i << ": expected " << +expected[i] << ", got " << +actual[i];
    }
  }
  return ::testing::AssertionSuccess();
}

// Names the typed tests' instances after the module.
struct CompressorName {
  template <class Traits>
  static std::string GetName(int) {
    return Traits::Details().key;
  }
};

using Compressors = ::testing::Types<OrvaneTraits, TavelinTraits>;

}  // namespace velmora::wine_test

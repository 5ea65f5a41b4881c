// Prints Mirellon's sections and chain on fixed pseudo-random cases as JSON,
// for the comparison with scipy in mirellon_check.py: each section's
// settings, coefficients, input and output, and for whole chains the
// parameter blocks, band settings, coefficients and the float samples before
// and after.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "effects/mirellon/eq_engine.h"
#include "effects/mirellon/mirellon_descriptor.h"
#include "effects/mirellon/mirellon_fields.h"

namespace {

using namespace velmora::mirellon;

// Linear congruential generator whose state wraps modulo 2^32 through unsigned arithmetic. A fixed
// seed gives the same cases on every run.
class Lcg {
 public:
  explicit Lcg(std::uint32_t seed) : state_(seed) {}
  std::uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_;
  }
  // The top 24 bits divided by 2^24 give [0, 1), which is then scaled to [-1, 1).
  double Uniform() { return static_cast<double>(Next() >> 8) / 16777216.0 * 2.0 - 1.0; }
  std::int32_t Between(std::int32_t low, std::int32_t high) {
    // Inclusive range: Between(-3, 3) is -3 + Next() % 7.
    return low + static_cast<std::int32_t>(Next() % static_cast<std::uint32_t>(high - low + 1));
  }

 private:
  std::uint32_t state_;
};

void PrintNumbers(const char* name, const double* values, std::size_t count) {
  std::printf("\"%s\": [", name);
  // %.17g prints enough digits for a double to read back exactly; a comma goes before every value
  // but the first.
  for (std::size_t i = 0; i < count; ++i) std::printf(i ? ", %.17g" : "%.17g", values[i]);
  std::printf("]");
}

void PrintFloats(const char* name, const std::vector<float>& values) {
  // Floats widen to double exactly, so the same printer serves both.
  std::vector<double> wide(values.begin(), values.end());
  PrintNumbers(name, wide.data(), wide.size());
}

void PrintSection(const BiquadSection& s) {
  // Printed order: a0, a1, a2, b0, b1, b2, then postGain and designGain.
  const double coefficients[] = {s.a0, s.a1, s.a2, s.b0, s.b1, s.b2, s.postGain, s.designGain};
  std::printf("\"mode\": %d, ", s.mode);
  PrintNumbers("coefficients", coefficients, 8);
}

void Sections() {
  struct Case {
    BandMode mode;
    double frequency, width, sampleRate, gainDb;
  };
  const Case cases[] = {
      {kPeak, 1000, 1.0, 44100, 12},      {kPeak, 50, 0.1, 48000, -24},
      {kPeak, 20000, 5.0, 44100, 6},      {kPeak, 300, 2.5, 96000, -3},
      {kLowShelf, 100, 0, 44100, 9},      {kLowShelf, 2000, 0, 96000, -18},
      {kHighShelf, 2000, 0, 44100, 12},   {kHighShelf, 200, 0, 22050, -6},
      {kHighShelf, 20000, 0, 48000, 24},
  };
  Lcg rng(12345);
  std::printf("\"sections\": [\n");
  bool first = true;
  for (const Case& c : cases) {
    BiquadSection section(c.mode);
    // The dB value is multiplied by 10 before GainFactor. The gain printed is the resulting
    // factor, not the dB.
    const double gain = GainFactor(c.gainDb * 10.0);
    DesignSection(section, c.frequency, c.width, c.sampleRate, gain);
    std::vector<double> input(3000);
    for (double& v : input) v = rng.Uniform();
    // The first sample is forced to 1 so each output starts with the section's impulse response.
    input[0] = 1.0;
    // The copy is filtered in place, leaving input intact for printing.
    std::vector<double> output = input;
    // Pieces of several sizes: the state carries from one call to the next.
    const std::size_t pieces[] = {1, 7, 500, 2492};
    std::size_t at = 0;
    for (std::size_t n : pieces) {
      RunSection(section, output.data() + at, n);
      at += n;
    }
    std::printf("%s{\"frequency\": %.17g, \"width\": %.17g, \"sampleRate\": %.17g, "
                "\"gain\": %.17g, ",
                first ? "" : ",\n", c.frequency, c.width, c.sampleRate, gain);
    PrintSection(section);
    std::printf(", ");
    PrintNumbers("input", input.data(), input.size());
    std::printf(", ");
    PrintNumbers("output", output.data(), output.size());
    std::printf("}");
    first = false;
  }
  std::printf("]");
}

// Random settings within the fields' limits, most bands on.
std::array<std::int32_t, kFieldCount> RandomBlock(Lcg& rng) {
  std::array<std::int32_t, kFieldCount> block{};
  for (std::size_t i = 0; i < block.size(); ++i) {
    const auto& f = Descriptor().fields[i];
    block[i] = rng.Between(f.minimum, f.maximum);
  }
  // Bypass is forced off so every chain filters.
  block[kBypass] = 0;
  // Each on switch is 0 only when Next() % 5 is 0, so about four bands in five are on.
  for (int b = kBand1On; b <= kHighShelfOn; ++b) block[b] = rng.Next() % 5 != 0;
  return block;
}

void Chains() {
  Lcg rng(777);
  const double rates[] = {44100, 48000, 96000, 44100};
  const std::uint32_t channelCounts[] = {2, 1, 2, 2};
  std::printf("\"chains\": [\n");
  for (int c = 0; c < 4; ++c) {
    // One engine per chain, kept across its three settings, so filter state carries from one part
    // into the next.
    EqEngine engine;
    const std::uint32_t channels = channelCounts[c];
    std::printf("%s{\"sampleRate\": %.17g, \"channels\": %u, \"parts\": [", c ? ",\n" : "",
                rates[c], channels);
    // Three settings in turn on one engine; each runs over blocks of odd sizes.
    for (int part = 0; part < 3; ++part) {
      const auto block = RandomBlock(rng);
      engine.UpdateCoefficients(block.data(), rates[c]);
      std::vector<float> input(std::size_t{1500} * channels);
      for (float& v : input) v = static_cast<float>(rng.Uniform() * 0.5);
      std::vector<float> output(input.size());
      // 1 + 333 + 700 + 466 = 1500 frames, the whole input.
      const std::uint32_t sizes[] = {1, 333, 700, 466};
      std::uint32_t at = 0;
      for (std::uint32_t n : sizes) {
        engine.ProcessBlock(input.data() + std::size_t{at} * channels,
                            output.data() + std::size_t{at} * channels, n, channels);
        at += n;
      }
      std::printf("%s{\"block\": [", part ? ", " : "");
      for (std::size_t i = 0; i < block.size(); ++i) std::printf(i ? ", %d" : "%d", block[i]);
      std::printf("], \"inputGain\": %.17g, \"outputGain\": %.17g, \"bands\": [",
                  engine.InputGain(), engine.OutputGain());
      for (int b = 0; b < kBandCount; ++b) {
        const EqBandSettings& s = engine.Band(b);
        std::printf("%s{\"frequency\": %.17g, \"width\": %.17g, \"sampleRate\": %.17g, "
                    "\"gain\": %.17g, ",
                    b ? ", " : "", s.frequency, s.width, s.sampleRate, s.gain);
        // Only section 0 of each band is printed.
        PrintSection(engine.Section(b, 0));
        std::printf("}");
      }
      std::printf("], ");
      PrintFloats("input", input);
      std::printf(", ");
      PrintFloats("output", output);
      std::printf("}");
    }
    std::printf("]}");
  }
  std::printf("]");
}

}  // namespace

// Writes one JSON object with a "sections" array and a "chains" array to standard output.
int main() {
  std::printf("{");
  Sections();
  std::printf(",\n");
  Chains();
  std::printf("}\n");
  return 0;
}

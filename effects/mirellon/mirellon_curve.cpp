/*
 * Draws the panel's equaliser curve. ResponseCurve keeps its own copies of the eight sections.
 * Update designs them from a parameter block, and Compute runs only when the band settings have
 * changed: it sends a unit impulse through the active bands in single precision, transforms it and
 * keeps the magnitude at each point's bin. Draw then turns those magnitudes into coloured columns
 * through CurveLevel, CurveColumnY and CurveColumn, so Update must run before Response or Draw
 * give anything meaningful.
 */
#include "effects/mirellon/mirellon_curve.h"

#include <algorithm>
#include <cmath>

#include "dsp/nsp.h"

namespace velmora::mirellon {

namespace {

constexpr float kFlushLevel = 2.3283064365386963e-10f;  // 2^-32

float Flushed(float v) {
  return (v > -kFlushLevel && v < kFlushLevel) || !std::isfinite(v) ? 0.0f : v;
}

BandMode ModeOf(int band) {
  return band == 6 ? kLowShelf : band == 7 ? kHighShelf : kPeak;
}

std::array<CurvePoint, kCurvePoints> MakePoints() {
  std::array<CurvePoint, kCurvePoints> points{};
  for (int i = 0; i < kCurvePoints; ++i) {
    // For point 0 there are 0 decades, so f = 20 Hz and the bin is 7 + int(20 × 5e-05 × 7425) = 7
    // + int(7.425) = 14; both casts truncate.
    const double decades = i * 0.6780821917808219 * 0.010101010101010102 * 3.0;
    const int f = static_cast<int>(std::pow(10.0, decades) * 20.0);
    points[static_cast<std::size_t>(i)] = {f, 7 + static_cast<int>(f * 5e-05 * 7425.0)};
  }
  return points;
}

constexpr page::Colour kBlack{0, 0, 0};
constexpr page::Colour kEdgeGrey{0x90, 0x90, 0x90};
constexpr page::Colour kZeroGrey{0x78, 0x78, 0x78};

}  // namespace

const std::array<CurvePoint, kCurvePoints>& CurvePoints() {
  static const std::array<CurvePoint, kCurvePoints> points = MakePoints();
  return points;
}

double CurveLevel(double magnitude) {
  const double level = 20.0 * std::log10(magnitude);
  if (level > kCurveCeilingDb) return kCurveCeilingDb;
  // Silence (log of 0) and anything not a number sit at the floor.
  if (!(level >= kCurveFloorDb)) return kCurveFloorDb;
  return level;
}

int CurveColumnY(double level) {
  // The cast truncates: 0 dB gives 224 − 40.2 = 183.8, drawn at 183.
  return static_cast<int>(224.0 - (level + 24.0) * 0.020408163 * 82.0);
}

page::Colour CurveColumnColour(int column) {
  // Column 0 is (41, 243, 6); column 145, with t about 0.993, is (221, 17, 17), each channel
  // truncated.
  const double t = column * 0.00684931506849315;
  return {static_cast<unsigned char>(41 + static_cast<int>(182.0 * t)),
          static_cast<unsigned char>(243 - static_cast<int>(228.0 * t)),
          static_cast<unsigned char>(6 + static_cast<int>(12.0 * t))};
}

ColumnStrokes CurveColumn(int column, int y) {
  const page::Colour colour = CurveColumnColour(column);
  ColumnStrokes c;
  const auto add = [&c](page::Colour stroke, int toY) { c.strokes[c.count++] = {stroke, toY}; };
  // This stroke never ends below row 185. A cut column stops at its own top. A boosted column is
  // filled only up to 186 here, and the stroke added below the grey lines carries it on up to its
  // top.
  add(colour, y > 185 ? y : 185);
  // Black fills the gap between a cut column's top and the grey lines; for a column reaching 185
  // or higher, Draw is already past 185 and this stroke draws nothing.
  add(kBlack, 185);
  add(kEdgeGrey, 184);
  add(kZeroGrey, kCurveZeroY);
  if (y < kCurveZeroY) add(colour, y);
  add(kBlack, kCurveTop);
  return c;
}

void RunSectionSingle(BiquadSection& s, float* buffer, std::size_t count) {
  const auto b0 = static_cast<float>(s.b0);
  const auto b1 = static_cast<float>(s.b1);
  const auto b2 = static_cast<float>(s.b2);
  const auto a1 = static_cast<float>(s.a1);
  const auto a2 = static_cast<float>(s.a2);
  const auto post = static_cast<float>(s.postGain);
  const bool high = s.mode == kHighShelf;
  auto x1 = static_cast<float>(s.x1);
  auto x2 = static_cast<float>(s.x2);
  auto y1 = static_cast<float>(s.y1);
  auto y2 = static_cast<float>(s.y2);
  for (std::size_t n = 0; n < count; ++n) {
    const float x = buffer[n];
    const float y = b0 * x + b2 * x2 + b1 * x1 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    buffer[n] = high ? y * post : y;
  }
  s.x1 = Flushed(x1);
  s.x2 = Flushed(x2);
  s.y1 = Flushed(y1);
  s.y2 = Flushed(y2);
}

ResponseCurve::ResponseCurve()
    : impulse_(static_cast<std::size_t>(kImpulseLength)),
      spectrum_(static_cast<std::size_t>(kImpulseLength + 2)) {
  for (auto& channel : sections_) {
    // The mode has to be set here, because DesignSection receives only frequency, width, rate and
    // gain, while RunSectionSingle reads the mode to apply the high shelf's post gain.
    for (int b = 0; b < kBandCount; ++b) channel[static_cast<std::size_t>(b)] = BiquadSection(ModeOf(b));
  }
}

bool ResponseCurve::Update(const std::int32_t* block) {
  bands_ = BandSettings(block, kCurveSampleRate);
  for (auto& channel : sections_) {
    for (std::size_t b = 0; b < bands_.size(); ++b) {
      const EqBandSettings& band = bands_[b];
      // Sections are designed on every call, before the change check, so Section reflects the
      // latest block even when nothing is recomputed; a gain of exactly 1.0 leaves the earlier
      // coefficients in place.
      DesignSection(channel[b], band.frequency, band.width, band.sampleRate, band.gain);
    }
  }
  if (computed_ && bands_ == previous_) return false;
  previous_ = bands_;
  computed_ = true;
  Compute();
  return true;
}

void ResponseCurve::Compute() {
  for (auto& channel : sections_) {
    // State is cleared so that each impulse response starts from rest, not from the tail of the
    // last computation.
    for (BiquadSection& s : channel) s.x1 = s.x2 = s.y1 = s.y2 = 0.0;
  }
  std::fill(impulse_.begin(), impulse_.end(), 0.0f);
  impulse_[0] = 1.0f;
  for (std::size_t b = 0; b < bands_.size(); ++b) {
    // Bands at gain 1.0 are skipped: their sections still hold earlier coefficients, and running
    // them would shape the curve with a band that is out.
    if (bands_[b].gain != 1.0) RunSectionSingle(sections_[0][b], impulse_.data(), impulse_.size());
  }
  // spectrum_ holds N + 2 floats, read below as real and imaginary pairs, with bin k at 2k and 2k
  // + 1.
  nspsRealFftNip(impulse_.data(), spectrum_.data(), kImpulseOrder, NSP_Forw);
  ++transforms_;
  const auto& points = CurvePoints();
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto bin = static_cast<std::size_t>(points[i].bin);
    const double re = spectrum_[2 * bin];
    const double im = spectrum_[2 * bin + 1];
    response_[i] = static_cast<float>(std::sqrt(re * re + im * im));
  }
}

void ResponseCurve::Draw(CurveStrip& strip) const {
  for (int i = 0; i < kCurvePoints; ++i) {
    const ColumnStrokes c = CurveColumn(i, ColumnY(i));
    int y = kCurveBottom;
    for (int k = 0; k < c.count; ++k) {
      const ColumnStroke& stroke = c.strokes[static_cast<std::size_t>(k)];
      for (; y > stroke.toY; --y) strip.At(i, y) = stroke.colour;
    }
  }
}

}  // namespace velmora::mirellon

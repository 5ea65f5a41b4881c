// The equaliser curve of Mirellon's panel: the total response of the eight
// bands at 44100 Hz, taken from the impulse response of the panel's own
// copies of the sections, read at 146 points from 20 Hz over three decades
// and drawn as a strip of coloured columns.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "effects/mirellon/eq_engine.h"
#include "effects/mirellon/mirellon_fields.h"
#include "page/geometry.h"

namespace velmora::mirellon {

inline constexpr int kCurvePoints = 146;
inline constexpr double kCurveSampleRate = 44100.0;
inline constexpr int kImpulseOrder = 14;
inline constexpr int kImpulseLength = 1 << kImpulseOrder;  // 16384
// The strip's place on the panel: one column per point from x 34, drawn
// from y 224 up towards y 143.
inline constexpr int kCurveLeft = 34;
inline constexpr int kCurveBottom = 224;
inline constexpr int kCurveTop = 143;
inline constexpr int kCurveZeroY = 183;
// Levels beyond these are drawn at the edge of the strip.
inline constexpr double kCurveFloorDb = -24.0;
inline constexpr double kCurveCeilingDb = 24.0;

// A point of the curve: its frequency in whole Hz and the bin of the
// 16384-point transform it is read from (seven bins above the frequency).
struct CurvePoint {
  int frequency;
  int bin;
};
const std::array<CurvePoint, kCurvePoints>& CurvePoints();

// A magnitude as the level the strip shows, in dB within -24..+24.
double CurveLevel(double magnitude);
// The top of a column for a level: 224 at -24 dB, 183 at 0 dB, 143 at +24.
int CurveColumnY(double level);
// The colour of column i: green at 20 Hz shading to red at the top.
page::Colour CurveColumnColour(int column);

// A column is drawn as one line from y 224 upwards that changes colour at
// each stroke's end: a stroke covers its start and stops just short of its
// end, as a pen's line does.
struct ColumnStroke {
  page::Colour colour;
  int toY;
};
struct ColumnStrokes {
  std::array<ColumnStroke, 6> strokes;
  int count = 0;
};
ColumnStrokes CurveColumn(int column, int y);

// The strip as pixels: the columns drawn over a background colour, rows
// kCurveTop..kCurveBottom of columns kCurveLeft..kCurveLeft + 145.
struct CurveStrip {
  static constexpr int kWidth = kCurvePoints;
  static constexpr int kHeight = kCurveBottom - kCurveTop + 1;
  std::array<page::Colour, kWidth * kHeight> pixels{};
  page::Colour& At(int column, int y) {
    return pixels[static_cast<std::size_t>((y - kCurveTop) * kWidth + column)];
  }
  const page::Colour& At(int column, int y) const {
    return pixels[static_cast<std::size_t>((y - kCurveTop) * kWidth + column)];
  }
};

class ResponseCurve {
 public:
  ResponseCurve();

  // Designs the sections from a full parameter block and, when a band's
  // settings differ from those of the last computation (or there was none),
  // computes the response again. True when it did.
  bool Update(const std::int32_t* block);

  // Magnitude, level and column top at each point.
  float Response(int point) const { return response_[static_cast<std::size_t>(point)]; }
  double Level(int point) const { return CurveLevel(Response(point)); }
  int ColumnY(int point) const { return CurveColumnY(Level(point)); }
  // How many transforms have run since construction.
  int Transforms() const { return transforms_; }
  const EqBandSettings& Band(int band) const { return bands_[static_cast<std::size_t>(band)]; }
  const BiquadSection& Section(int band) const { return sections_[0][static_cast<std::size_t>(band)]; }

  void Draw(CurveStrip& strip) const;

 private:
  void Compute();

  std::array<EqBandSettings, kBandCount> bands_{};
  std::array<EqBandSettings, kBandCount> previous_{};
  bool computed_ = false;
  std::array<std::array<BiquadSection, kBandCount>, 2> sections_;
  std::vector<float> impulse_;
  std::vector<float> spectrum_;
  std::array<float, kCurvePoints> response_{};
  int transforms_ = 0;
};

// Runs a section over single-precision samples with the arithmetic of
// RunSection in single precision, ending with the same flush of its state.
void RunSectionSingle(BiquadSection& section, float* buffer, std::size_t count);

}  // namespace velmora::mirellon

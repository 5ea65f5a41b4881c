/*
 * Prints the mirellon equaliser curve that its panel would show for given settings, and can draw
 * it as a PNG. RunCurve makes an instance, applies the program, preset and fields, and copies
 * every field's stored value into a block. It feeds the block to a ResponseCurve and prints each
 * point's frequency, level and column y. DrawPicture asks the curve to draw itself into a strip,
 * blows each strip pixel up into a square, and overlays a dB grid, frequency ticks and labels
 * inside fixed margins.
 */
#include "curve.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "cli_error.h"
#include "effect_setup.h"
#include "effects/mirellon/mirellon_curve.h"
#include "effects/mirellon/mirellon_fields.h"
#include "png_image.h"
#include "shell/window_port.h"

namespace velmora::cli {

namespace {

using mirellon::CurveStrip;
using mirellon::ResponseCurve;

// Each strip pixel becomes a kScale by kScale square, so 4 gives a picture four times the strip in
// each direction.
constexpr int kScale = 4;
// Margins in image pixels around the enlarged strip: the left one holds the dB labels, and the
// bottom one holds the frequency labels and axis names.
constexpr int kLeft = 52;
constexpr int kTop = 16;
constexpr int kRight = 24;
constexpr int kBottom = 40;
constexpr page::Colour kPaper{28, 30, 33};
constexpr page::Colour kInk{214, 214, 214};
constexpr page::Colour kGrid{110, 112, 116};

// The columns' x for a frequency, as the points are laid out: 146 columns
// over three decades from 20 Hz.
double ColumnOf(double hz) {
  // Log-spaced: 20 Hz gives 0, 200 Hz gives log10(10) = 1 decade, which is kCurvePoints / 3, and
  // 20000 Hz gives kCurvePoints.
  return std::log10(hz / 20.0) * mirellon::kCurvePoints / 3.0;
}

void DrawPicture(const ResponseCurve& curve, const std::filesystem::path& path) {
  CurveStrip strip;
  // Cleared first so that strip pixels the curve does not touch come out black.
  strip.pixels.fill({0, 0, 0});
  curve.Draw(strip);
  const int stripWidth = CurveStrip::kWidth * kScale;
  const int stripHeight = CurveStrip::kHeight * kScale;
  Image image(kLeft + stripWidth + kRight, kTop + stripHeight + kBottom, kPaper);
  for (int column = 0; column < CurveStrip::kWidth; ++column) {
    // Only the rows from kCurveTop to kCurveBottom are copied, with kCurveTop landing at the top
    // margin.
    for (int y = mirellon::kCurveTop; y <= mirellon::kCurveBottom; ++y) {
      image.Fill(kLeft + column * kScale, kTop + (y - mirellon::kCurveTop) * kScale, kScale, kScale,
                 strip.At(column, y));
    }
  }
  // The dB grid through the middle of the row each level reaches.
  for (const int db : {24, 12, 0, -12, -24}) {
    const int row = mirellon::CurveColumnY(db) - mirellon::kCurveTop;
    // Adding kScale / 2 (2 at a scale of 4) puts the line through the middle of the enlarged row
    // rather than along its top edge.
    const int y = kTop + row * kScale + kScale / 2;
    image.DottedRow(kLeft, kLeft + stripWidth - 1, y, kGrid);
    // Built piece by piece: GCC 12 at -O3 reports a false -Wrestrict overlap
    // for "literal" + std::string.
    std::string label = db > 0 ? "+" : "";
    label += std::to_string(db);
    // Right-aligned so that each label ends 8 pixels left of the strip.
    image.Text(kLeft - 8 - Image::TextWidth(label, 2), y - 7, label, kInk, 2);
  }
  image.Text(4, kTop + stripHeight + 24, "dB", kInk, 2);
  // Frequencies at the columns that carry them.
  struct Tick {
    int hz;
    const char* label;
  };
  constexpr std::array<Tick, 10> kTicks = {{{20, "20"}, {50, "50"}, {100, "100"}, {200, "200"},
                                           {500, "500"}, {1000, "1k"}, {2000, "2k"}, {5000, "5k"},
                                           {10000, "10k"}, {20000, "20k"}}};
  for (const Tick& t : kTicks) {
    // ColumnOf gives a fractional column, so the x is scaled and then rounded instead of snapping
    // to a whole strip column first.
    const int x = kLeft + static_cast<int>(std::lround(ColumnOf(t.hz) * kScale));
    image.DottedColumn(x, kTop, kTop + stripHeight - 1, kGrid);
    // A 5-pixel tick hangs just below the strip, with the label centred under it on the next line.
    image.Fill(x, kTop + stripHeight, 1, 5, kInk);
    image.Text(x - Image::TextWidth(t.label, 2) / 2, kTop + stripHeight + 8, t.label, kInk, 2);
  }
  // "Hz" is right-aligned to the strip's edge on the same row as "dB" at the far left.
  image.Text(kLeft + stripWidth - Image::TextWidth("Hz", 2), kTop + stripHeight + 24, "Hz", kInk,
             2);
  // WritePng reports failure only as false, so the message cannot give a reason.
  if (!WritePng(image, path)) throw RuntimeError(path.string() + ": cannot write the picture");
}

}  // namespace

void RunCurve(const CurveOptions& options, std::ostream& out, std::ostream& notes) {
  const PluginRecord& plugin = RequireEffect(options.settings.effect);
  // Compared as text against the registry name, so any other effect is refused before an instance
  // is made.
  if (plugin.descriptor.name != std::string_view("mirellon")) {
    throw UsageError("curve: only mirellon has an equaliser curve, not '" +
                     options.settings.effect + "'");
  }
  NoWindows windows;
  const std::unique_ptr<EffectInstance> instance = EffectInstance::Create(plugin, windows);
  // A null instance means the effect could not be made.
  if (instance == nullptr) throw RuntimeError("curve: the effect could not be made");
  ApplySettings(*instance, options.settings, notes);
  std::array<std::int32_t, mirellon::kFieldCount> block{};
  // Taken after the program, preset and assignments are applied, so the block holds exactly the
  // values the panel would draw from, in field order.
  for (std::size_t f = 0; f < block.size(); ++f) block[f] = instance->Control().GetField(f);

  // The panel's curve lives as long as a panel; it is too large for the stack.
  const auto curve = std::make_unique<ResponseCurve>();
  // The curve is computed from the whole block, not from single fields.
  curve->Update(block.data());
  const auto& points = mirellon::CurvePoints();
  for (int i = 0; i < mirellon::kCurvePoints; ++i) {
    char line[96];
    // Index, frequency in Hz, level in dB to three decimals, and the column's top y; 96 bytes
    // holds one such line.
    std::snprintf(line, sizeof line, "%d %d %.3f %d\n", i,
                  points[static_cast<std::size_t>(i)].frequency, curve->Level(i), curve->ColumnY(i));
    out << line;
  }
  // Drawn after every point has been printed, so a picture that cannot be written throws with the
  // numbers already on out.
  if (options.png) DrawPicture(*curve, *options.png);
}

}  // namespace velmora::cli

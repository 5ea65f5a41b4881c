// The value-entry popup's rules: what it shows when it opens, how the typed
// text is read, and how the result is kept within the request's range.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "page/geometry.h"

namespace velmora::page {

enum class EntryKind { kWhole, kDecimal, kTwoDecimals };

struct EntryRequest {
  Point corner;  // the popup's top-left corner, in page pixels
  EntryKind kind = EntryKind::kWhole;
  double minimum = 0.0;
  double maximum = 0.0;
  double current = 0.0;
};

// The popup is placed 4 pixels left of and above the read-out it edits.
inline constexpr int kEntryOffset = 4;

// Whole numbers as "%i"; decimals as the integer part (toward zero) and the
// first decimal (or the first two), with a "-" also where the integer part
// is 0 (-0.5). A value that is a hair below a shown step, as a stored value
// divided back into the popup's units often is (29 / 100 is 0.28999...),
// shows that step.
std::string EntryText(EntryKind kind, double value);

// The stored value of a confirmed entry: entry * scale truncated toward
// zero, where a product within rounding error of a whole number is that
// number (0.29 * 100 is 28.999999999999996 and stores 29), and kept within
// 32 bits.
std::int32_t StoredEntry(double entry, double scale);

// Reads a number the way the C runtime's atoi and atof do: leading blanks,
// an optional sign, digits (and for decimals a fraction and an exponent),
// stopping at the first other character. A text that does not start with a
// number reads as 0; whole numbers beyond 32 bits saturate.
double ReadEntry(EntryKind kind, std::string_view text);

// A value at or above the maximum becomes the maximum, one at or below the
// minimum the minimum.
double LimitEntry(double value, double minimum, double maximum);

// What the popup returns for a confirmed text.
inline double ConfirmedEntry(const EntryRequest& request, std::string_view text) {
  return LimitEntry(ReadEntry(request.kind, text), request.minimum, request.maximum);
}

}  // namespace velmora::page

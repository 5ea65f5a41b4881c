// The value-entry popup's rules: what it shows when it opens, how the typed
// text is read, and how the result is kept within the request's range.
#pragma once

#include <string>
#include <string_view>

#include "page/geometry.h"

namespace velmora::page {

enum class EntryKind { kWhole, kDecimal };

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
// first decimal, with a "-" also where the integer part is 0 (-0.5).
std::string EntryText(EntryKind kind, double value);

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

/*
 * Converts between popup text, doubles and stored 32-bit values: ReadEntry parses typed text,
 * LimitEntry clamps it to the request's range, StoredEntry scales and truncates it for storage,
 * and EntryText formats a value for the popup. SnappedTrunc is shared by StoredEntry and
 * EntryText, so that a product a hair below a whole number counts as that number.
 */
#include "page/value_entry.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace velmora::page {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// trunc(x), where an x within rounding error of a whole number is that
// number; kept within +-1e15 so that the conversions stay defined.
double SnappedTrunc(double x) {
  if (std::isnan(x)) return 0.0;
  if (x > 1e15) return 1e15;
  if (x < -1e15) return -1e15;
  const double nearest = std::round(x);
  // The tolerance grows with the magnitude: 28.999999999999996 is within 1e-9 * 29 of 29 and gives
  // 29, while 28.5 is 0.5 away and truncates to 28.
  if (std::fabs(x - nearest) <= 1e-9 * std::fmax(1.0, std::fabs(nearest))) return nearest;
  return std::trunc(x);
}

}  // namespace

std::string EntryText(EntryKind kind, double value) {
  char text[64];
  if (kind == EntryKind::kWhole) {
    std::snprintf(text, sizeof text, "%i", static_cast<int>(StoredEntry(value, 1.0)));
    return text;
  }
  const int places = kind == EntryKind::kTwoDecimals ? 2 : 1;
  const long long unit = places == 2 ? 100 : 10;
  // Steps count the shown units of the magnitude, and the sign is printed apart: -0.29 with two
  // decimals gives 28.999999999999996, snapped to 29 steps, whole part 0, and the text -0.29.
  const auto steps = static_cast<long long>(SnappedTrunc(std::fabs(value) * static_cast<double>(unit)));
  const long long whole = steps / unit;
  const char* sign = value < 0.0 ? "-" : "";
  if (places == 2) {
    std::snprintf(text, sizeof text, "%s%lld.%lld%lld", sign, whole, (steps % 100) / 10, steps % 10);
  } else {
    std::snprintf(text, sizeof text, "%s%lld.%lld", sign, whole, steps % 10);
  }
  return text;
}

std::int32_t StoredEntry(double entry, double scale) {
  const double stored = SnappedTrunc(entry * scale);
  // SnappedTrunc has already turned NaN into 0 and capped the magnitude at 1e15, so the cast below
  // always gets a value in range.
  if (stored >= 2147483647.0) return INT32_MAX;
  if (stored <= -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(stored);
}

double ReadEntry(EntryKind kind, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  if (kind == EntryKind::kWhole) {
    std::int64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      // Growth stops once the value passes INT32_MAX, which keeps it far inside 64 bits while
      // later digits are still consumed; -2147483648 reads as 2147483648, negates to exactly
      // INT32_MIN and is kept.
      if (value <= INT32_MAX) value = value * 10 + (text[i] - '0');
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    return static_cast<double>(value);
  }

  // Digits are gathered as text and converted once, without the C
  // runtime's locale (a host may have chosen one with a decimal comma), so
  // the value is the correctly rounded reading of what was typed.
  std::string number;
  bool digits = false;
  for (; i < text.size() && IsDigit(text[i]); ++i, digits = true) number += text[i];
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    for (; i < text.size() && IsDigit(text[i]); ++i, digits = true) number += text[i];
  }
  if (!digits) return 0.0;
  // The exponent is taken only when a digit follows the e and its optional sign, so 1e and 1e+
  // read as 1.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && IsDigit(text[j])) {
      number.append(text.substr(i, j - i));
      for (; j < text.size() && IsDigit(text[j]); ++j) number += text[j];
    }
  }
  double value = 0.0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  (void)end;
  // On this error from_chars leaves value untouched; a negative exponent means underflow and reads
  // as 0, anything else overflowed, so 1e400 reads as infinity and 1e-400 as 0.
  if (error == std::errc::result_out_of_range) {
    const bool tiny =
        number.find("e-") != std::string::npos || number.find("E-") != std::string::npos;
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  }
  return negative ? -value : value;
}

double LimitEntry(double value, double minimum, double maximum) {
  if (value >= maximum) return maximum;
  if (value <= minimum) return minimum;
  return value;
}

}  // namespace velmora::page

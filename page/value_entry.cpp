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

}  // namespace

std::string EntryText(EntryKind kind, double value) {
  char text[48];
  if (kind == EntryKind::kWhole) {
    std::snprintf(text, sizeof text, "%i", static_cast<int>(value));
    return text;
  }
  const auto whole = static_cast<long long>(value);
  const auto tenths = static_cast<long long>(std::fabs(value) * 10.0) % 10;
  const char* sign = value < 0.0 && whole == 0 ? "-" : "";
  std::snprintf(text, sizeof text, "%s%lld.%lld", sign, whole, tenths);
  return text;
}

double ReadEntry(EntryKind kind, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  if (kind == EntryKind::kWhole) {
    std::int64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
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

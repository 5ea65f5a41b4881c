/*
 * Maps a parameter's integer value, kept within its spec's range, to and from a position in 0..1
 * and to text with fixed decimals. The position curve is linear, or logarithmic with the spec's
 * base. ParameterObject holds a pointer to its spec, a clamped value and a changed flag that every
 * setter raises. The static helpers take the spec explicitly, so they also serve the field tables,
 * which have no object. ParameterList owns one object per spec in table order and finds them by
 * id.
 */
#include "parameter_object.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "maths/maths.h"

namespace velmora {

namespace {

double Span(const ParameterSpec& details) {
  // Working in double keeps maximum minus minimum from overflowing for the widest int32 ranges.
  return static_cast<double>(details.maximum) - static_cast<double>(details.minimum);
}

bool IsLogarithmic(const ParameterSpec& details) {
  // A base of 1 or less has no logarithmic curve; such a table is read as linear.
  return details.mapping == ParameterMapping::kLogarithmic && details.logBase > 1;
}

std::int64_t PowerOfTen(std::int32_t exponent) {
  std::int64_t p = 1;
  // Capped at 10^18, the largest power of ten that fits int64.
  for (std::int32_t i = 0; i < exponent && i < 18; ++i) p *= 10;
  return p;
}

}  // namespace

ParameterObject::ParameterObject(const ParameterSpec& details)
    : spec_(&details), value_(Clamp(details, details.defaultValue)) {}

std::int32_t ParameterObject::Clamp(const ParameterSpec& details, std::int64_t value) {
  // Taking int64 lets callers pass a sum beyond int32 and still get the nearest bound.
  if (value < details.minimum) return details.minimum;
  if (value > details.maximum) return details.maximum;
  return static_cast<std::int32_t>(value);
}

double ParameterObject::PositionOf(const ParameterSpec& details, std::int32_t value) {
  const double span = Span(details);
  // A range of one value (minimum equals maximum) sits at position 0.
  if (!(span > 0.0)) return 0.0;
  const double fraction = (static_cast<double>(value) - details.minimum) / span;
  if (!IsLogarithmic(details)) return fraction;
  const double x = details.logBase;
  // With base 10, a value halfway along the range sits at log10(5.5), about 0.74. ValueAt inverts
  // this curve.
  return maths::log10(fraction * (x - 1.0) + 1.0) / maths::log10(x);
}

std::int32_t ParameterObject::ValueAt(const ParameterSpec& details, double position) {
  double p = position;
  if (!(p >= 0.0)) p = 0.0;  // also a position that is not a number
  if (p > 1.0) p = 1.0;
  const double span = Span(details);
  double b = p;
  if (IsLogarithmic(details)) {
    const double x = details.logBase;
    b = (maths::pow(10.0, maths::log10(x) * p) - 1.0) / (x - 1.0);
    // Snapping the rounding error at the top keeps the maximum reachable.
    if (b > 0.999999) b = 1.0;
  }
  // Truncation toward zero; b lies in 0..1, so the sum stays in range.
  const auto offset = static_cast<std::int64_t>(b * span);
  return Clamp(details, static_cast<std::int64_t>(details.minimum) + offset);
}

std::size_t ParameterObject::TextOf(const ParameterSpec& details, std::int32_t value,
                                    TextForm form, char* buffer, std::size_t size) {
  // The maximum is checked first, so when minimum equals maximum its text wins.
  if (details.maximumText != nullptr && value == details.maximum) {
    return CopyText(details.maximumText, buffer, size);
  }
  if (details.minimumText != nullptr && value == details.minimum) {
    return CopyText(details.minimumText, buffer, size);
  }

  // Built in a local array: the engines call this under their lock, where
  // nothing may allocate. 18 decimals and 10 digits fit with room to spare.
  const std::int32_t decimals = std::clamp(details.decimals, 0, 18);
  const std::int64_t scale = PowerOfTen(decimals);
  const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(value));
  char text[48];
  int length = std::snprintf(text, sizeof text, "%s%lld", value < 0 ? "-" : "",
                             static_cast<long long>(magnitude / scale));
  const std::int64_t remainder = magnitude % scale;
  if (remainder != 0) {
    length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                            ".%0*lld", static_cast<int>(decimals),
                            static_cast<long long>(remainder));
  }
  if (form == TextForm::kReadout && details.textLength > 0 && length > details.textLength) {
    length = details.textLength;
    // A readout of "12.05" cut to 3 characters gives "12." and then "12".
    if (text[length - 1] == '.') --length;
  }
  return CopyText(std::string_view(text, static_cast<std::size_t>(length)), buffer, size);
}

std::string ParameterObject::TextOf(const ParameterSpec& details, std::int32_t value,
                                    TextForm form) {
  char text[64];
  const std::size_t length = TextOf(details, value, form, text, sizeof text);
  // TextOf returns the full length, so the copy is capped at what fits in the 64-byte buffer.
  return std::string(text, length < sizeof text ? length : sizeof text - 1);
}

std::string ParameterObject::ListedText(const ParameterSpec& details, std::int32_t value) {
  if (details.stateNames != nullptr && value >= details.minimum && value <= details.maximum) {
    // State names are indexed from the minimum, so the minimum uses entry 0.
    return details.stateNames[value - details.minimum];
  }
  return TextOf(details, value, TextForm::kReadout);
}

void ParameterObject::SetValue(std::int32_t value) {
  value_ = Clamp(*spec_, value);
  changed_ = true;
}

void ParameterObject::SetPosition(double position) {
  value_ = ValueAt(*spec_, position);
  changed_ = true;
}

double ParameterObject::Position() const { return PositionOf(*spec_, value_); }

void ParameterObject::SetText(const char* text) {
  if (text == nullptr) return;
  // Text that does not parse as a number yields 0 from strtod.
  const double number = std::strtod(text, nullptr);
  if (std::isnan(number)) return;
  const double scaled = number * static_cast<double>(PowerOfTen(spec_->decimals));
  // A typed "0.29" is 28.999999999999996 hundredths in binary; a product
  // that close to a whole number is that number, anything else truncates.
  const double nearest = std::nearbyint(scaled);
  const double whole = std::fabs(scaled - nearest) < 1e-6 ? nearest : std::trunc(scaled);
  // Comparing in double before the cast keeps out-of-range input, infinity included, away from the
  // int32 conversion.
  if (whole <= spec_->minimum) {
    SetValue(spec_->minimum);
  } else if (whole >= spec_->maximum) {
    SetValue(spec_->maximum);
  } else {
    SetValue(static_cast<std::int32_t>(whole));
  }
}

std::string ParameterObject::Text(TextForm form) const { return TextOf(*spec_, value_, form); }

std::size_t ParameterObject::Text(TextForm form, char* buffer, std::size_t size) const {
  return TextOf(*spec_, value_, form, buffer, size);
}

ParameterList::ParameterList(std::span<const ParameterSpec> detailList) {
  objects_.reserve(detailList.size());
  for (const ParameterSpec& details : detailList) objects_.emplace_back(details);
}

ParameterObject* ParameterList::Find(std::int32_t id) {
  for (ParameterObject& object : objects_) {
    // The first object with the id wins.
    if (object.Id() == id) return &object;
  }
  return nullptr;
}

const ParameterObject* ParameterList::Find(std::int32_t id) const {
  for (const ParameterObject& object : objects_) {
    if (object.Id() == id) return &object;
  }
  return nullptr;
}

void ParameterList::MarkAllChanged() {
  for (ParameterObject& object : objects_) object.MarkChanged();
}

std::size_t CopyText(std::string_view text, char* buffer, std::size_t size) {
  if (buffer != nullptr && size > 0) {
    // A 4-byte buffer holds "hel" and a NUL for "hello", and the call still returns 5; a null or
    // empty buffer receives nothing.
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return text.size();
}

}  // namespace velmora

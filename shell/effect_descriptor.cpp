/*
 * Lookups over a plug-in's descriptor table: fields by name, programs by name or index, and
 * clamping of a value to a field's range.
 */
#include "effect_descriptor.h"

#include <cctype>
#include <charconv>

namespace velmora {

int EffectDescriptor::FindField(std::string_view fieldName) const {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (SameNameIgnoringCase(fieldName, fields[i].name)) return static_cast<int>(i);
  }
  return -1;
}

int EffectDescriptor::FindProgram(std::string_view nameOrIndex) const {
  for (std::size_t i = 0; i < programs.size(); ++i) {
    // An exact name is tried first, so a program whose name differs only in case, even if listed
    // earlier, is never chosen over it.
    if (nameOrIndex == programs[i].name) return static_cast<int>(i);
  }
  for (std::size_t i = 0; i < programs.size(); ++i) {
    if (SameNameIgnoringCase(nameOrIndex, programs[i].name)) return static_cast<int>(i);
  }
  int index = -1;
  const char* end = nameOrIndex.data() + nameOrIndex.size();
  // Index text is tried only after names, so a program named "2" beats index 2. The whole text
  // must be digits: "02" gives 2, while " 2" and "+2" fail.
  auto [ptr, ec] = std::from_chars(nameOrIndex.data(), end, index);
  if (ec == std::errc() && ptr == end && index >= 0 &&
      static_cast<std::size_t>(index) < programs.size()) {
    return index;
  }
  return -1;
}

std::int32_t EffectDescriptor::Clamp(std::size_t field, std::int32_t value) const {
  const FieldSpec& f = fields[field];
  if (value < f.minimum) return f.minimum;
  if (value > f.maximum) return f.maximum;
  return value;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace velmora

// A field as an LV2 host sees it: a control value in the panel's own units.
// The value of a stored integer is the number its read-out shows; a value a
// host sends becomes the stored integer whose read-out is nearest. Where a
// read-out depends on another field (a delay time on its range), the field
// keeps one table per value of that field. Tables are made once, before
// streaming; mapping a value only searches them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "shell/effect_descriptor.h"

namespace velmora::lv2 {

enum class PortKind {
  kReal,         // the read-out's number, any value in range
  kInteger,      // the read-out's number, whole numbers only
  kToggle,       // a switch: the stored 0 or 1
  kEnumeration,  // a selector: the stored integer, each value named
};

struct ScalePoint {
  double value;
  std::string label;
};

// A field's settings with their read-outs at the default program: the block
// a read-out is computed from holds that program's values.
class FieldScale {
 public:
  FieldScale(const EffectDescriptor& effect, std::size_t field);

  std::size_t Field() const { return field_; }
  PortKind Kind() const { return kind_; }
  // The field whose value changes this one's read-out, or -1.
  int ContextField() const { return context_; }
  double Minimum() const { return minimum_; }
  double Maximum() const { return maximum_; }
  // Named values: every value of a selector or switch, and the read-outs
  // that are words (-Inf.) at the ends of a number's range.
  std::span<const ScalePoint> ScalePoints() const { return points_; }

  // The value of a stored integer, given the context field's stored value
  // (ignored when there is none).
  double ValueOf(std::int32_t stored, std::int32_t context) const;
  // The stored integer a value maps to: the one whose read-out is nearest;
  // the current one when its read-out is that one, else among equal
  // read-outs the one nearest zero. No allocation.
  std::int32_t StoredFor(double value, std::int32_t context, std::int32_t current) const;

 private:
  struct Table {
    std::vector<float> values;          // by stored integer - minimum
    std::vector<std::int32_t> ordered;  // stored integers by value, then nearest zero first
  };
  const Table& TableFor(std::int32_t context) const;
  void Build(const EffectDescriptor& effect, std::vector<std::int32_t> block);

  std::size_t field_;
  std::int32_t low_;
  std::int32_t high_;
  PortKind kind_ = PortKind::kReal;
  int context_ = -1;
  std::int32_t contextLow_ = 0;
  std::vector<Table> tables_;
  double minimum_ = 0;
  double maximum_ = 0;
  std::vector<ScalePoint> points_;
};

// The stored values of the default program (clamped), or the fields'
// defaults where the program carries none.
std::vector<std::int32_t> DefaultBlock(const EffectDescriptor& effect);

// "LeftTime" as a person reads it: "Left time"; "Band1Gain": "Band 1 gain".
std::string LabelOf(const char* fieldName);

// The LV2 unit of a field, as a prefixed name (units:db), or "" for none.
std::string UnitOf(const FieldSpec& field);

// The scales of every field of an effect, made once and shared by every
// instance of it.
std::span<const FieldScale> ScalesOf(const EffectDescriptor& effect);

}  // namespace velmora::lv2

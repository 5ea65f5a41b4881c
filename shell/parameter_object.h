// The compressors' parameters: each one an object with its stored integer,
// its range, its text rules and a mapping between the integer and the 0..1
// position a fader shows; the engines keep them in a list found by id. The
// editor's controls reach them only through ParameterLink, which the engines
// implement under their own lock. Portable, so the engines, the renderer,
// the tests and the panels share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform_types.h"

namespace velmora {

enum class ParameterMapping : std::int32_t { kLinear, kLogarithmic };

// Which text a parameter gives: the read-out (cut to the text length) or the
// text put into an edit field (never cut).
enum class TextForm : std::int32_t { kReadout = 0, kEdit = 1 };

// The constant description of one parameter. The name is for hosts that
// address parameters by name (the renderer); the panel never shows it.
struct ParameterSpec {
  std::int32_t id;
  const char* name;
  std::int32_t minimum;
  std::int32_t maximum;
  std::int32_t defaultValue;
  std::int32_t decimals;    // digits after the point in the text
  std::int32_t textLength;  // the read-out is cut to this many characters; 0 = not cut
  ParameterMapping mapping;
  std::int32_t logBase;     // X of the logarithmic mapping
  const char* maximumText;  // shown when the value is the maximum; null for none
  const char* minimumText;  // shown when the value is the minimum; null for none
  // For hosts that list parameters: the unit of the stored integer, and for
  // a switch the names of its positions from the minimum up (null for none).
  const char* unit = "";
  const char* const* stateNames = nullptr;
};

class ParameterObject {
 public:
  explicit ParameterObject(const ParameterSpec& details);

  std::int32_t Id() const { return spec_->id; }
  const ParameterSpec& Details() const { return *spec_; }
  std::int32_t Value() const { return value_; }

  // Every write clamps into the range and marks the object changed.
  void SetValue(std::int32_t value);
  // The position 0..1 by the object's mapping; a position outside 0..1 is
  // taken as its nearer end, and one that is not a number as 0.
  void SetPosition(double position);
  double Position() const;
  // The text read as a decimal number times 10^decimals. A text that reads
  // as no number at all (NaN) changes nothing.
  void SetText(const char* text);
  std::string Text(TextForm form) const;
  // The same text into a caller's buffer, allocating nothing: at most size
  // bytes with the terminating zero; returns the text's full length.
  std::size_t Text(TextForm form, char* buffer, std::size_t size) const;

  // The engine's cache of a value computed from this parameter.
  bool Changed() const { return changed_; }
  void MarkChanged() { changed_ = true; }
  double MappedValue() const { return mappedValue_; }
  void CacheMappedValue(double value) {
    mappedValue_ = value;
    changed_ = false;
  }

  // Pure forms of the mapping, for checks and for the descriptors' texts.
  static double PositionOf(const ParameterSpec& details, std::int32_t value);
  static std::int32_t ValueAt(const ParameterSpec& details, double position);
  static std::string TextOf(const ParameterSpec& details, std::int32_t value, TextForm form);
  static std::size_t TextOf(const ParameterSpec& details, std::int32_t value, TextForm form,
                            char* buffer, std::size_t size);
  static std::int32_t Clamp(const ParameterSpec& details, std::int64_t value);
  // What a host lists for a value: a switch's position name, else the read-out.
  static std::string ListedText(const ParameterSpec& details, std::int32_t value);

 private:
  const ParameterSpec* spec_;
  std::int32_t value_;
  double mappedValue_ = 0.0;
  bool changed_ = true;
};

// An engine's parameters, found by id.
class ParameterList {
 public:
  explicit ParameterList(std::span<const ParameterSpec> detailList);

  ParameterObject* Find(std::int32_t id);
  const ParameterObject* Find(std::int32_t id) const;
  std::size_t Count() const { return objects_.size(); }
  ParameterObject& At(std::size_t index) { return objects_[index]; }
  const ParameterObject& At(std::size_t index) const { return objects_[index]; }
  // Marks every parameter changed, so every cached value is recomputed.
  void MarkAllChanged();

 private:
  std::vector<ParameterObject> objects_;
};

// What an engine tells an open panel: the parameters were reloaded from a
// record, or the stream's format changed.
class IEngineNotifySink {
 public:
  virtual void ParametersReloaded() = 0;
  virtual void FormatChanged() = 0;

 protected:
  ~IEngineNotifySink() = default;
};

// How the editor's controls reach an engine's parameters and meters. Every
// operation takes the engine's lock. An id that no parameter has is ignored
// by the writes and reads as 0 (position, value) or an empty text.
class ParameterLink {
 public:
  virtual void SetPosition(std::int32_t id, float position) = 0;
  virtual float GetPosition(std::int32_t id) = 0;
  virtual void SetValue(std::int32_t id, std::int32_t value) = 0;
  virtual std::int32_t GetValue(std::int32_t id) = 0;
  // Writes the text with its terminating zero into buffer (at most size
  // bytes, cut short when it does not fit); returns the text's full length.
  virtual std::size_t GetText(std::int32_t id, char* buffer, std::size_t size, TextForm form) = 0;
  virtual void SetText(std::int32_t id, const char* text) = 0;
  virtual float ReadMeter(std::int32_t slot) = 0;

 protected:
  ~ParameterLink() = default;
};

// Copies text into a caller's buffer as GetText describes.
std::size_t CopyText(std::string_view text, char* buffer, std::size_t size);

}  // namespace velmora

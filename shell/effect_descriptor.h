// What a dialog-page plug-in tells the shell about itself: its fields with
// ranges and defaults, its built-in programs, its identifiers and its stream
// record. One table per plug-in; the filter, the page, the presets and the
// command-line renderer all read it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "format.h"
#include "platform_types.h"
#include "record_header.h"

namespace velmora {

inline constexpr std::size_t kMaxFields = 48;
// The longest parameter record of any plug-in.
inline constexpr std::size_t kMaxRecordLength = kRecordHeaderSize + 4 * kMaxFields;

struct FieldSpec {
  const char* name;
  std::int32_t minimum;
  std::int32_t maximum;
  std::int32_t defaultValue;
  const char* unit;
  // The panel's text form of the field, given the whole block (a time reads
  // its range); null where the panel shows no text.
  std::string (*text)(const std::int32_t* block);
};

struct Program {
  const char* name;
  std::span<const std::int32_t> values;
};

// Fills in what an older, shorter stream record lacks. The block holds the
// fields the record carried, the rest zero.
using RecordUpgrade = void (*)(std::int32_t recordLength, std::int32_t* block);

struct EffectDescriptor {
  const char* name;          // "echorin"
  const char* displayName;   // "Velmora Echorin"
  std::span<const FieldSpec> fields;
  std::span<const Program> programs;
  Guid parametersIid;        // also the stream record's identifier
  ChannelRule channelRule;
  std::span<const std::int32_t> acceptedRecordLengths;  // the written one last
  RecordUpgrade upgrade;     // null when only the current length is read
  // The field that chooses one or two output channels for a mono input
  // (0 mono, else stereo), for plug-ins whose rule lets the user choose.
  int monoOutputField = -1;

  std::size_t FieldCount() const { return fields.size(); }
  std::int32_t RecordLength() const {
    return static_cast<std::int32_t>(kRecordHeaderSize + 4 * fields.size());
  }
  // Index of a field by name in any letter case, or -1.
  int FindField(std::string_view fieldName) const;
  // Index of a program by name (exactly, else in any letter case) or decimal
  // index text, or -1.
  int FindProgram(std::string_view nameOrIndex) const;
  std::int32_t Clamp(std::size_t field, std::int32_t value) const;
};

// Names compared as hosts take them: ASCII letters in either case.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace velmora

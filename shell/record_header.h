// The 20-byte header every parameter record starts with, in the persistent
// stream and in preset files alike: the record's total length in bytes
// (32-bit signed, little-endian), then the 16 bytes of the identifier of the
// plug-in's parameter interface. The fields follow as 32-bit little-endian
// integers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform_types.h"

namespace velmora {

inline constexpr std::uint32_t kRecordHeaderSize = 20;

struct RecordHeader {
  std::int32_t length = 0;
  Guid identifier{};
};

void WriteRecordHeader(std::uint8_t* record, std::int32_t length, const Guid& identifier);
RecordHeader ReadRecordHeader(const std::uint8_t* record);

// True only when the record is exactly length bytes long, its header says so
// and it carries the identifier.
bool RecordHeaderMatches(std::span<const std::uint8_t> record, std::int32_t length,
                         const Guid& identifier);

// Field i of a record: the 32-bit value at offset 20 + 4 * i.
std::int32_t ReadRecordField(const std::uint8_t* record, std::size_t field);
void WriteRecordField(std::uint8_t* record, std::size_t field, std::int32_t value);

}  // namespace velmora

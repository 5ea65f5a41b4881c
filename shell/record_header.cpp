/*
 * Reads and writes the parameter record's header and its fields as little-endian 32-bit integers
 * at fixed offsets; the fields start right after the 20-byte header, so field 2 sits at offset 20
 * + 4 * 2 = 28.
 */
#include "record_header.h"

#include "little_endian.h"

namespace velmora {

void WriteRecordHeader(std::uint8_t* record, std::int32_t length, const Guid& identifier) {
  WriteLeInt32(record, length);
  GuidToBytes(identifier, record + 4);
}

RecordHeader ReadRecordHeader(const std::uint8_t* record) {
  return RecordHeader{ReadLeInt32(record), GuidFromBytes(record + 4)};
}

bool RecordHeaderMatches(std::span<const std::uint8_t> record, std::int32_t length,
                         const Guid& identifier) {
  // The span's size is checked before any byte is read, so a record shorter than its header is
  // refused without touching its bytes.
  if (length < static_cast<std::int32_t>(kRecordHeaderSize) ||
      record.size() != static_cast<std::size_t>(length)) {
    return false;
  }
  const RecordHeader header = ReadRecordHeader(record.data());
  return header.length == length && header.identifier == identifier;
}

std::int32_t ReadRecordField(const std::uint8_t* record, std::size_t field) {
  return ReadLeInt32(record + kRecordHeaderSize + 4 * field);
}

void WriteRecordField(std::uint8_t* record, std::size_t field, std::int32_t value) {
  WriteLeInt32(record + kRecordHeaderSize + 4 * field, value);
}

}  // namespace velmora

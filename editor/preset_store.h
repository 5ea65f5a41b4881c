// What the compressor presets need from the engine and from the preset
// folder, as two small interfaces: the engine's parameter record, and a
// folder that lists, reads, writes (whole files, never half) and deletes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::editor {

// The engine's record operations; each takes the engine's own lock.
class IEngineRecord {
 public:
  virtual std::int32_t StreamSize() = 0;
  virtual bool Save(std::span<std::uint8_t> record) = 0;
  // Checks the record first; a record it refuses changes nothing.
  virtual bool Load(std::span<const std::uint8_t> record) = 0;
  virtual bool CheckHeader(std::span<const std::uint8_t> record) = 0;

 protected:
  ~IEngineRecord() = default;
};

// Any engine with those four operations.
template <typename Engine>
class EngineRecordOf final : public IEngineRecord {
 public:
  explicit EngineRecordOf(Engine& engine) : engine_(engine) {}
  std::int32_t StreamSize() override { return engine_.StreamSize(); }
  bool Save(std::span<std::uint8_t> record) override { return engine_.Save(record); }
  bool Load(std::span<const std::uint8_t> record) override { return engine_.Load(record); }
  bool CheckHeader(std::span<const std::uint8_t> record) override {
    return engine_.CheckHeader(record);
  }

 private:
  Engine& engine_;
};

struct FolderEntry {
  std::string name;
  bool directory = false;
};

// The plug-in's preset folder. File names are plain names inside it.
class IPresetFolder {
 public:
  // In the folder's own order; empty when the folder cannot be listed.
  virtual std::vector<FolderEntry> List() = 0;
  // The whole file as binary bytes; false when it cannot be opened.
  virtual bool Read(std::string_view fileName, std::vector<std::uint8_t>& bytes) = 0;
  // Whether the file can be opened for reading.
  virtual bool Exists(std::string_view fileName) = 0;
  // Creates the folder when it is missing and replaces the file as a whole
  // (a temporary file renamed over it). False on any failure, which leaves
  // an existing file as it was.
  virtual bool Write(std::string_view fileName, std::span<const std::uint8_t> bytes) = 0;
  virtual bool Remove(std::string_view fileName) = 0;

 protected:
  ~IPresetFolder() = default;
};

}  // namespace velmora::editor

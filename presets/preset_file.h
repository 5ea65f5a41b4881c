// Preset files: a parameter record stored with the line-end encoding of a C
// runtime text-mode file, named NAME.stp in the plug-in's preset folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/file_save.h"

namespace velmora {

inline constexpr std::size_t kMaxPresetName = 64;

// Every 0x0A becomes 0x0D 0x0A.
std::vector<std::uint8_t> EncodePresetBytes(std::span<const std::uint8_t> record);
// Every pair 0x0D 0x0A becomes 0x0A; every other byte is kept.
std::vector<std::uint8_t> DecodePresetBytes(std::span<const std::uint8_t> file);

// A plain file whose name has at least four characters and ends in ".stp" in
// any letter case.
bool IsPresetFileName(std::string_view fileName, bool isRegularFile);
// The preset's name: the file name without its last four characters.
std::string PresetName(std::string_view fileName);

// Writes the encoded record through a temporary file renamed into place, so
// an existing preset is never left half-written. False on any failure.
bool WritePresetFile(const std::filesystem::path& path, std::span<const std::uint8_t> record);
// Reads a preset file and undoes the text-mode encoding (unless the file
// holds its record as it is); false when it cannot be read.
bool ReadPresetFile(const std::filesystem::path& path, std::vector<std::uint8_t>& record,
                    LineEnds lineEnds = LineEnds::kText);

}  // namespace velmora

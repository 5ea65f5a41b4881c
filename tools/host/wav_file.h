// WAV files as velmora-host reads its input and writes its output: 16-bit
// PCM or 32-bit float (also described with the extensible layout), any
// channel count and rate. The output is written through a temporary file
// beside it, so a failed render leaves nothing under the output's name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "shell/file_save.h"

namespace velmora::host {

struct WavFormat {
  std::uint16_t tag = 0;  // 1 PCM, 3 IEEE float
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t bits = 0;
  std::uint16_t BlockAlign() const { return static_cast<std::uint16_t>(bits / 8 * channels); }
  bool operator==(const WavFormat&) const = default;
};

class WavReader {
 public:
  // The file's format and where its samples are; throws HostError with a
  // readable reason when it cannot be read or is not a usable WAV file.
  explicit WavReader(const std::filesystem::path& path);

  const WavFormat& Format() const { return format_; }
  std::uint64_t Frames() const { return dataBytes_ / format_.BlockAlign(); }
  // Up to frames frames into out (BlockAlign() bytes each); how many were
  // read, 0 at the end.
  std::uint32_t Read(std::uint8_t* out, std::uint32_t frames);

 private:
  std::ifstream in_;
  WavFormat format_{};
  std::uint64_t dataBytes_ = 0;
  std::uint64_t remaining_ = 0;
};

class WavWriter {
 public:
  // Starts the file; throws HostError when its place cannot take it (a
  // folder that does not exist, a directory).
  explicit WavWriter(const std::filesystem::path& path);

  // The format comes with the first samples; a later other one is refused.
  bool Append(const WavFormat& format, const std::uint8_t* data, std::size_t bytes);
  // The file keeps its first frames whatever they hold, and after them ends
  // with its last sound: the silence a drained tail ends with is dropped,
  // as the native renderer drops it.
  void EndWithLastSoundAfter(std::uint64_t frames) { keepFrames_ = frames; }
  // Writes the header and puts the file in place; false with Error().
  bool Commit();
  const std::string& Error() const { return error_; }
  // Frames the file holds (once committed, after the dropped silence).
  std::uint64_t Frames() const { return format_ ? bytes_ / format_->BlockAlign() : 0; }
  const std::optional<WavFormat>& Format() const { return format_; }

 private:
  bool Fail(std::string error);

  FileSave save_;
  std::ofstream out_;
  std::optional<WavFormat> format_;
  std::uint64_t bytes_ = 0;
  std::optional<std::uint64_t> keepFrames_;
  std::uint64_t soundEnd_ = 0;  // frames up to the last one of sound
  std::string error_;
};

}  // namespace velmora::host

// A sound file opened through libsndfile, closed when the object goes. Reads
// and writes interleaved frames as 16-bit integers or 32-bit floats exactly
// as stored, without scaling.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "options.h"

namespace velmora::cli {

class AudioFile {
 public:
  // Throws RuntimeError naming the file when it cannot be opened.
  static AudioFile OpenRead(const std::filesystem::path& path);
  // Reads an open, seekable descriptor, which stays open; shownName names
  // it in errors.
  static AudioFile OpenRead(int fd, const std::string& shownName);
  // Creates path with the given libsndfile format (major | subtype). Errors
  // name shownName, the file the user asked for, which may differ from the
  // temporary file actually written.
  static AudioFile Create(const std::filesystem::path& path, int format, std::uint32_t sampleRate,
                          std::uint16_t channels, const std::filesystem::path& shownName);

  // Writes into an open, seekable descriptor, which stays open.
  static AudioFile Create(int fd, int format, std::uint32_t sampleRate, std::uint16_t channels,
                          const std::string& shownName);

  AudioFile(AudioFile&& other) noexcept;
  AudioFile& operator=(AudioFile&& other) noexcept;
  AudioFile(const AudioFile&) = delete;
  AudioFile& operator=(const AudioFile&) = delete;
  ~AudioFile();

  std::int64_t Frames() const { return info_.frames; }
  std::uint32_t SampleRate() const { return static_cast<std::uint32_t>(info_.samplerate); }
  int Channels() const { return info_.channels; }
  int Format() const { return info_.format; }

  // Frames actually read; fewer than asked only at the end of the file or on
  // an error, which Error() then reports.
  std::size_t ReadFrames(std::int16_t* out, std::size_t frames);
  std::size_t ReadFrames(float* out, std::size_t frames);
  bool WriteFrames(const std::int16_t* in, std::size_t frames);
  bool WriteFrames(const float* in, std::size_t frames);

  // Lets the system begin writing what the file has been given to disk,
  // where the file is one it opened by name, so that the flush before the
  // rename has little left to wait for.
  void StartWriteback();

  // Integer samples written from floats saturate at full scale instead of
  // wrapping round.
  void SaturateOnWrite();

  // Finishes the header and closes; throws RuntimeError when that fails.
  void Close();
  // The library's description of the last error, empty when there was none.
  std::string Error() const;
  // Why a write just failed: the library's reason, else the system's.
  std::string WriteError() const;
  // Whether the file ends before the sound data its header announces (a
  // copy or download cut short); Frames() is then what it does hold.
  bool EndsEarly() const;

 private:
  AudioFile(SNDFILE* file, const SF_INFO& info, std::filesystem::path shownName)
      : file_(file), info_(info), shownName_(std::move(shownName)) {}
  void Release();

  SNDFILE* file_ = nullptr;
  int fd_ = -1;  // the descriptor it opened, closed after the library's close
  SF_INFO info_{};
  std::filesystem::path shownName_;
};

// The container an output file name asks for by its extension (.wav,
// .aiff/.aif, .flac, .caf, .au/.snd, any letter case); 0 for anything else.
int ContainerForPath(const std::filesystem::path& path);
// The container for an output: its extension's, or fallback for a name with
// none. An extension that names no format the renderer writes is refused
// (UsageError) with the list of those it does.
int RequireOutputContainer(const std::filesystem::path& path, int fallback);
// The sample subtype of an output in container: the input's own (24-bit
// stays 24-bit, 8-bit in the form the container stores), or what bits (16,
// 24 or 32; 0 for the input's) and encoding ask for. Throws UsageError for
// a combination that means nothing (16-bit float).
int OutputSubtype(int inputFormat, int container, int bits, SampleEncoding encoding);
// Bits per sample of a PCM or float subtype; 0 for other encodings.
int BitsOfSubtype(int subtype);
// "WAV", "AIFF", ... for a format's major type.
std::string ContainerName(int format);
// "16-bit PCM", "32-bit float", "24-bit PCM", ... for a format's subtype.
std::string SampleFormatName(int format);

}  // namespace velmora::cli

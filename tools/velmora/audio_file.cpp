/*
 * Wraps libsndfile handles for the command-line tool: it opens sound files to read by path or
 * descriptor, creates files to write in a checked format, reads and writes interleaved frames, and
 * turns library failures into RuntimeError messages that name the file. An AudioFile owns its
 * SNDFILE and, when created from a path, the descriptor as well; Release frees both quietly, while
 * Close frees them and throws on error. Free functions map file extensions to container codes,
 * choose an output sample subtype from the input's format and the --bits and --encoding choices,
 * and name containers and sample formats for messages.
 */
#include "audio_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <system_error>
#include <utility>

#include "cli_error.h"
#include "error_words.h"

namespace velmora::cli {

namespace {

// The text that names a path in every message.
std::string Shown(const std::filesystem::path& path) {
  return path.string();
}

}  // namespace

AudioFile AudioFile::OpenRead(const std::filesystem::path& path) {
  std::error_code ec;
  // With ec, an error while getting the status leaves it unknown instead of throwing, and exists()
  // then treats the path as absent.
  const auto status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status)) {
    throw RuntimeError(Shown(path) + ": no such file");
  }
  if (std::filesystem::is_directory(status)) {
    throw RuntimeError(Shown(path) + ": is a directory, not a sound file");
  }
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    const std::string reason = InWords(sf_strerror(nullptr));
    // The library says "format not recognised" for a file it could not open
    // at all; the system knows why.
    if (!std::filesystem::is_regular_file(status) && !std::filesystem::is_fifo(status) &&
        !std::filesystem::is_character_file(status)) {
      throw RuntimeError(CannotRead(path, reason));
    }
    // For a regular file, a fifo or a character device, a reason from OpenForReadingFailure is
    // reported ahead of the library's words.
    if (const auto opening = OpenForReadingFailure(path)) {
      throw RuntimeError(CannotRead(path, *opening));
    }
    throw RuntimeError(Shown(path) + ": cannot read as a sound file: " + reason);
  }
  return AudioFile(file, info, path);
}

AudioFile AudioFile::OpenRead(int fd, const std::string& shownName) {
  SF_INFO info{};
  // SF_FALSE keeps the library from closing fd, so the descriptor stays the caller's.
  SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
  if (file == nullptr) {
    throw RuntimeError(shownName + ": cannot read as a sound file: " +
                       InWords(sf_strerror(nullptr)));
  }
  return AudioFile(file, info, shownName);
}

namespace {

// Checks the combination with sf_format_check before the library writes anything. For example, a
// container that does not take a given subtype fails here with a message naming container,
// channels, sample format and rate.
SF_INFO WriteInfo(int format, std::uint32_t sampleRate, std::uint16_t channels,
                  const std::string& shownName) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(sampleRate);
  info.channels = channels;
  info.format = format;
  if (!sf_format_check(&info)) {
    throw RuntimeError(shownName + ": a " + ContainerName(format) + " file cannot hold " +
                       std::to_string(channels) + "-channel " + SampleFormatName(format) + " at " +
                       std::to_string(sampleRate) +
                       " Hz; choose another container (.wav, .caf, .aiff) or other --bits "
                       "and --encoding");
  }
  return info;
}

}  // namespace

// The descriptor stays the caller's: fd_ is not set, so Release and Close leave it open.
AudioFile AudioFile::Create(int fd, int format, std::uint32_t sampleRate, std::uint16_t channels,
                            const std::string& shownName) {
  SF_INFO info = WriteInfo(format, sampleRate, channels, shownName);
  SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
  if (file == nullptr) throw RuntimeError(CannotWrite(shownName, InWords(sf_strerror(nullptr))));
  return AudioFile(file, info, shownName);
}

// Unlike the descriptor overload, this AudioFile owns the descriptor it opens and closes it in
// Release or Close.
AudioFile AudioFile::Create(const std::filesystem::path& path, int format, std::uint32_t sampleRate,
                            std::uint16_t channels, const std::filesystem::path& shownName) {
  SF_INFO info = WriteInfo(format, sampleRate, channels, Shown(shownName));
  // Opened here, as the library would open it, so that the descriptor is
  // known for the writeback hint.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw RuntimeError(CannotWrite(shownName, LastSystemError()));
  SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
  if (file == nullptr) {
    const std::string reason = InWords(sf_strerror(nullptr));
    ::close(fd);
    throw RuntimeError(CannotWrite(shownName, reason));
  }
  AudioFile created(file, info, shownName);
  // Set only once construction has succeeded; from here Release and Close close it.
  created.fd_ = fd;
  return created;
}

// Leaves other with no file and fd -1, so its destructor frees nothing.
AudioFile::AudioFile(AudioFile&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      fd_(std::exchange(other.fd_, -1)),
      info_(other.info_),
      shownName_(std::move(other.shownName_)) {}

AudioFile& AudioFile::operator=(AudioFile&& other) noexcept {
  if (this != &other) {
    // Frees what this object holds before taking other's; moving onto itself is skipped so nothing
    // is freed twice.
    Release();
    file_ = std::exchange(other.file_, nullptr);
    fd_ = std::exchange(other.fd_, -1);
    info_ = other.info_;
    shownName_ = std::move(other.shownName_);
  }
  return *this;
}

AudioFile::~AudioFile() { Release(); }

void AudioFile::Release() {
  // The SNDFILE is closed before the descriptor it writes through; errors are ignored here.
  if (file_ != nullptr) sf_close(std::exchange(file_, nullptr));
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

void AudioFile::StartWriteback() {
#if defined(__linux__)
  // Only a hint: a pipe or a device refuses it, which changes nothing.
  if (fd_ >= 0) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

// Reads interleaved frames, so out needs room for frames times channels values. A library count of
// 0 or less comes back as 0, which means end of file or an error that Error() describes.
std::size_t AudioFile::ReadFrames(std::int16_t* out, std::size_t frames) {
  const sf_count_t read = sf_readf_short(file_, out, static_cast<sf_count_t>(frames));
  return read > 0 ? static_cast<std::size_t>(read) : 0;
}

std::size_t AudioFile::ReadFrames(float* out, std::size_t frames) {
  const sf_count_t read = sf_readf_float(file_, out, static_cast<sf_count_t>(frames));
  return read > 0 ? static_cast<std::size_t>(read) : 0;
}

// True only when every frame was written; otherwise WriteError gives the reason.
bool AudioFile::WriteFrames(const std::int16_t* in, std::size_t frames) {
  return sf_writef_short(file_, in, static_cast<sf_count_t>(frames)) ==
         static_cast<sf_count_t>(frames);
}

bool AudioFile::WriteFrames(const float* in, std::size_t frames) {
  return sf_writef_float(file_, in, static_cast<sf_count_t>(frames)) ==
         static_cast<sf_count_t>(frames);
}

void AudioFile::SaturateOnWrite() {
  // Makes the library clip out-of-range float samples when it converts them to integer samples,
  // instead of letting them wrap.
  if (file_ != nullptr) sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

void AudioFile::Close() {
  if (file_ == nullptr) return;
  // Both handles are released before anything is thrown, so a throw leaves nothing open. The
  // library's error takes precedence: a failing close of the descriptor is reported only when
  // sf_close succeeded.
  const int error = sf_close(std::exchange(file_, nullptr));
  if (fd_ >= 0 && ::close(std::exchange(fd_, -1)) != 0 && error == SF_ERR_NO_ERROR) {
    throw RuntimeError(CannotWrite(shownName_, LastSystemError()));
  }
  if (error != SF_ERR_NO_ERROR) {
    throw RuntimeError(CannotWrite(shownName_, InWords(sf_error_number(error))));
  }
}

std::string AudioFile::Error() const {
  // Empty when the file is closed or the library reports no error.
  if (file_ == nullptr || sf_error(file_) == SF_ERR_NO_ERROR) return {};
  return InWords(sf_strerror(file_));
}

std::string AudioFile::WriteError() const {
  const std::string reason = Error();
  // Falls back to the system's last error when the library has nothing to say.
  return reason.empty() ? LastSystemError() : reason;
}

bool AudioFile::EndsEarly() const {
  if (file_ == nullptr) return false;
  // The library reads what there is and notes, in its log, a sound data
  // chunk ("data" in WAV and CAF, "SSND" in AIFF) longer than the file:
  // "data : 705600 (should be 29942)".
  std::string log(16384, '\0');
  sf_command(file_, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
  // Keeps only the text before the first NUL of the filled buffer.
  log.resize(log.find('\0'));
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string_view line = std::string_view(log).substr(start, end - start);
    // Leading spaces are skipped; any line that starts with "data " or "SSND " and contains
    // "(should be" counts, wherever that text stands on the line.
    const std::size_t first = line.find_first_not_of(' ');
    if (first != std::string_view::npos) {
      const std::string_view text = line.substr(first);
      if ((text.starts_with("data ") || text.starts_with("SSND ")) &&
          text.find("(should be") != std::string_view::npos) {
        return true;
      }
    }
    start = end + 1;
  }
  return false;
}

// Matches the extension case-insensitively, so "take.WAV" gives SF_FORMAT_WAV; an unknown
// extension or none at all gives 0.
int ContainerForPath(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".wav") return SF_FORMAT_WAV;
  if (ext == ".aiff" || ext == ".aif") return SF_FORMAT_AIFF;
  if (ext == ".flac") return SF_FORMAT_FLAC;
  if (ext == ".caf") return SF_FORMAT_CAF;
  if (ext == ".au" || ext == ".snd") return SF_FORMAT_AU;
  return 0;
}

// A path without an extension takes the fallback, while an unknown extension is a UsageError that
// lists the accepted ones.
int RequireOutputContainer(const std::filesystem::path& path, int fallback) {
  if (!path.has_extension()) return fallback;
  const int container = ContainerForPath(path);
  if (container == 0) {
    throw UsageError(path.string() + ": cannot write '" + path.extension().string() + "'" +
                     " files; the output formats are .wav, .aiff (.aif), .flac, .caf and "
                     ".au (.snd)");
  }
  return container;
}

// A bits value of 0 means --bits was not given. Traces: 24-bit input kept as input gives PCM_24;
// float input kept as input with --bits 32 gives FLOAT, and with --bits 16 gives PCM_16; float
// input with --encoding pcm and no bits gives PCM_32; 8-bit input written to AIFF gives PCM_S8.
int OutputSubtype(int inputFormat, int container, int bits, SampleEncoding encoding) {
  const int in = inputFormat & SF_FORMAT_SUBMASK;
  const bool inFloat = in == SF_FORMAT_FLOAT || in == SF_FORMAT_DOUBLE;
  const bool in8 = in == SF_FORMAT_PCM_S8 || in == SF_FORMAT_PCM_U8;
  const bool inPcm = in8 || in == SF_FORMAT_PCM_16 || in == SF_FORMAT_PCM_24 ||
                     in == SF_FORMAT_PCM_32;
  // WAV keeps 8-bit samples unsigned, the other containers signed.
  const int eightBit = (container & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV ? SF_FORMAT_PCM_U8
                                                                         : SF_FORMAT_PCM_S8;
  // 24 and 32 map to their PCM subtypes and any other value, 8 included, gives 16-bit.
  const auto pcmOfBits = [](int b) {
    return b == 24 ? SF_FORMAT_PCM_24 : b == 32 ? SF_FORMAT_PCM_32 : SF_FORMAT_PCM_16;
  };
  switch (encoding) {
    case SampleEncoding::kFloat:
      if (bits != 0 && bits != 32) {
        throw UsageError("--encoding float stores 32-bit samples; --bits " +
                         std::to_string(bits) + " needs --encoding pcm");
      }
      // Double stays double only when no --bits was given; otherwise float output is 32-bit.
      return bits == 0 && in == SF_FORMAT_DOUBLE ? SF_FORMAT_DOUBLE : SF_FORMAT_FLOAT;
    case SampleEncoding::kPcm:
      if (bits != 0) return pcmOfBits(bits);
      if (in8) return eightBit;
      if (inPcm) return in;
      return inFloat ? SF_FORMAT_PCM_32 : SF_FORMAT_PCM_16;
    case SampleEncoding::kAsInput:
      break;
  }
  // Without --bits the input subtype is kept, even a non-PCM one, and 8-bit samples take the
  // container's signedness.
  if (bits == 0) return in8 ? eightBit : in;
  if (inFloat && bits == 32) return SF_FORMAT_FLOAT;
  return pcmOfBits(bits);
}

// Subtypes not listed, such as compressed ones, give 0.
int BitsOfSubtype(int subtype) {
  switch (subtype & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
      return 8;
    case SF_FORMAT_PCM_16:
      return 16;
    case SF_FORMAT_PCM_24:
      return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
      return 32;
    case SF_FORMAT_DOUBLE:
      return 64;
    default:
      return 0;
  }
}

std::string ContainerName(int format) {
  switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
      return "WAV";
    case SF_FORMAT_AIFF:
      return "AIFF";
    case SF_FORMAT_AU:
      return "AU";
    case SF_FORMAT_FLAC:
      return "FLAC";
    case SF_FORMAT_CAF:
      return "CAF";
    case SF_FORMAT_W64:
      return "W64";
    case SF_FORMAT_RF64:
      return "RF64";
    default:
      break;
  }
  // A container without a fixed name is looked up in the library, with a generic phrase when it
  // has none.
  SF_FORMAT_INFO info{};
  info.format = format & SF_FORMAT_TYPEMASK;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name != nullptr) {
    return info.name;
  }
  return "unknown container";
}

std::string SampleFormatName(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
      return "8-bit PCM";
    case SF_FORMAT_PCM_16:
      return "16-bit PCM";
    case SF_FORMAT_PCM_24:
      return "24-bit PCM";
    case SF_FORMAT_PCM_32:
      return "32-bit PCM";
    case SF_FORMAT_FLOAT:
      return "32-bit float";
    case SF_FORMAT_DOUBLE:
      return "64-bit float";
    default:
      break;
  }
  // Same lookup for sample encodings that have no fixed name.
  SF_FORMAT_INFO info{};
  info.format = format & SF_FORMAT_SUBMASK;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name != nullptr) {
    return info.name;
  }
  return "an unknown sample encoding";
}

}  // namespace velmora::cli

/*
 * WavReader walks the RIFF chunks to the first data chunk that follows a fmt chunk, then reads
 * whole frames from it. WavWriter reserves zeroed header space and appends samples as they arrive,
 * checking each block's format against the first and tracking where the last sound ends. Commit
 * then writes a fixed 58-byte header, cuts the trailing silence and hands the file to FileSave.
 * Usable is the single format rule both sides apply: 16-bit PCM or 32-bit float, with a nonzero
 * channel count and rate.
 */
#include "wav_file.h"

#include <algorithm>
#include <cstring>

#include "host_error.h"
#include "shell/little_endian.h"
#include "shell/tail_silence.h"

namespace velmora::host {

namespace {

constexpr std::uint16_t kExtensible = 0xFFFE;
// 12 bytes of RIFF, size and WAVE, plus 8 + 18 for fmt, 8 + 4 for fact and 8 for the data chunk
// header, make 58. The samples start at byte 58.
constexpr std::uint32_t kHeaderBytes = 58;  // RIFF, fmt (18 bytes), fact, data

bool Usable(const WavFormat& f) {
  return f.channels > 0 && f.rate > 0 &&
         ((f.tag == 1 && f.bits == 16) || (f.tag == 3 && f.bits == 32));
}

}  // namespace

WavReader::WavReader(const std::filesystem::path& path) : in_(path, std::ios::binary) {
  if (!in_) throw HostError(path.string() + ": cannot open the file");
  std::uint8_t riff[12] = {};
  if (!in_.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0) {
    throw HostError(path.string() + ": not a RIFF WAVE file");
  }
  bool haveFormat = false;
  for (;;) {
    std::uint8_t header[8] = {};
    // Running out of chunk headers leaves the loop and falls through to the throw below.
    if (!in_.read(reinterpret_cast<char*>(header), 8)) break;
    const std::uint32_t bytes = ReadLe32(header + 4);
    // A fmt chunk shorter than 16 bytes is not read as a format; the else branch skips it like any
    // unknown chunk.
    if (std::memcmp(header, "fmt ", 4) == 0 && bytes >= 16) {
      std::uint8_t body[40] = {};
      const std::uint32_t take = bytes < 40 ? bytes : 40;
      if (!in_.read(reinterpret_cast<char*>(body), take)) break;
      std::uint16_t tag = ReadLe16(body);
      // In the extensible layout, the first two bytes of the subformat (offset 24) stand in for
      // the tag, so an extensible float file is read as tag 3.
      if (tag == kExtensible && bytes >= 40) tag = ReadLe16(body + 24);
      format_ = WavFormat{tag, ReadLe16(body + 2), ReadLe32(body + 4), ReadLe16(body + 14)};
      haveFormat = true;
      // Skips what was not read, plus the pad byte of an odd-sized chunk. For example, an 18-byte
      // fmt chunk leaves 0 bytes to skip, and a 41-byte chunk leaves 41 + 1 - 40 = 2.
      in_.seekg(bytes + (bytes & 1) - take, std::ios::cur);
    } else if (std::memcmp(header, "data", 4) == 0 && haveFormat) {
      if (!Usable(format_)) {
        throw HostError(path.string() + ": neither 16-bit PCM nor 32-bit float samples");
      }
      // Rounds down to whole frames. With 4-byte frames, 1003 data bytes become 1000. Usable has
      // already ensured that BlockAlign is nonzero.
      dataBytes_ = bytes - bytes % format_.BlockAlign();
      remaining_ = dataBytes_;
      return;
    } else {
      in_.seekg(bytes + (bytes & 1), std::ios::cur);
    }
  }
  throw HostError(path.string() + ": no wave format or no samples in the file");
}

std::uint32_t WavReader::Read(std::uint8_t* out, std::uint32_t frames) {
  const std::uint64_t wanted = std::uint64_t{frames} * format_.BlockAlign();
  const std::uint64_t take = wanted < remaining_ ? wanted : remaining_;
  in_.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(take));
  // gcount is what was actually read, which falls short of take when the file ends early.
  const auto got = static_cast<std::uint64_t>(in_.gcount());
  remaining_ -= got;
  // A file cut short ends where its last whole frame does.
  if (got < take) remaining_ = 0;
  // A partial frame's bytes are read but not counted. For example, if 4094 of 4096 bytes arrive
  // with 4-byte frames, the call returns 1023 and nothing remains to read.
  return static_cast<std::uint32_t>(got / format_.BlockAlign());
}

WavWriter::WavWriter(const std::filesystem::path& path) : save_(path) {
  if (!save_.Ok()) throw HostError(path.string() + ": " + save_.Error());
  out_.open(save_.WritePath(), std::ios::binary | std::ios::out | std::ios::trunc);
  if (!out_) throw HostError(path.string() + ": cannot write in its folder");
  // Room for the header, written when the length is known.
  const char zeros[kHeaderBytes] = {};
  out_.write(zeros, kHeaderBytes);
}

// Keeps only the first error, so Error() reports the cause and not a later symptom.
bool WavWriter::Fail(std::string error) {
  if (error_.empty()) error_ = std::move(error);
  return false;
}

bool WavWriter::Append(const WavFormat& format, const std::uint8_t* data, std::size_t bytes) {
  if (!error_.empty()) return false;
  // The first block fixes the format. Every later block must match it field for field.
  if (!format_) {
    if (!Usable(format)) return Fail("the output is neither 16-bit PCM nor 32-bit float");
    format_ = format;
  } else if (!(*format_ == format)) {
    return Fail("the output's format changed in the middle of the stream");
  }
  out_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(bytes));
  if (!out_) return Fail("cannot write the output");
  const std::size_t align = format_->BlockAlign();
  // Counts samples across all channels; the sound is then measured in frames.
  const std::size_t samples = bytes / (format_->bits / 8);
  const std::size_t sounded =
      format_->tag == 1 ? SoundedSamples(reinterpret_cast<const std::int16_t*>(data), samples)
                              : SoundedSamples(reinterpret_cast<const float*>(data), samples);
  // soundEnd_ is an absolute frame: the frames written before this block plus this block's frames
  // up to its last sound. A silent block leaves soundEnd_ unchanged.
  if (sounded > 0) soundEnd_ = bytes_ / align + SoundedFrames(sounded, format_->channels);
  bytes_ += bytes;
  return true;
}

bool WavWriter::Commit() {
  if (!error_.empty()) return false;
  if (!format_) return Fail("nothing reached the output");
  const std::uint64_t written = bytes_;
  if (keepFrames_) {
    // Keeps the later of the requested frames and the last sound, but never more than was written.
    const std::uint64_t frames = std::min(Frames(), std::max(*keepFrames_, soundEnd_));
    bytes_ = frames * format_->BlockAlign();
  }
  // Caps the size so the RIFF size (50 + data + pad) still fits in 32 bits.
  if (bytes_ > 0xFFFFFF00ull) return Fail("the output is too large for a WAV file");
  const auto data = static_cast<std::uint32_t>(bytes_);
  std::uint8_t h[kHeaderBytes] = {};
  std::memcpy(h, "RIFF", 4);
  // The RIFF size counts everything after its own field: 58 - 8 header bytes, the data and the pad
  // byte.
  WriteLe32(h + 4, kHeaderBytes - 8 + data + (data & 1));
  std::memcpy(h + 8, "WAVEfmt ", 8);
  WriteLe32(h + 16, 18);
  WriteLe16(h + 20, format_->tag);
  WriteLe16(h + 22, format_->channels);
  WriteLe32(h + 24, format_->rate);
  WriteLe32(h + 28, format_->rate * format_->BlockAlign());
  WriteLe16(h + 32, format_->BlockAlign());
  WriteLe16(h + 34, format_->bits);
  // The fmt extra-size field is 0, which makes the fmt chunk 18 bytes.
  WriteLe16(h + 36, 0);
  std::memcpy(h + 38, "fact", 4);
  WriteLe32(h + 42, 4);
  // bytes_ has already been trimmed here, so the fact chunk holds the frame count after the
  // silence was dropped.
  WriteLe32(h + 46, static_cast<std::uint32_t>(Frames()));
  std::memcpy(h + 50, "data", 4);
  WriteLe32(h + 54, data);
  // An odd data length gets a pad byte right after the data.
  out_.seekp(static_cast<std::streamoff>(kHeaderBytes + data));
  if (data & 1) out_.put('\0');
  out_.seekp(0);
  out_.write(reinterpret_cast<const char*>(h), kHeaderBytes);
  out_.close();
  if (!out_) return Fail("cannot write the output");
  // If bytes_ shrank, the file still holds the dropped samples after the new end, so it is
  // shortened to header plus data plus pad.
  if (bytes_ < written) {
    // The dropped silence is cut off the end of the file (a device written
    // straight through keeps it: there is nothing there to cut).
    std::error_code ignored;
    if (std::filesystem::is_regular_file(save_.WritePath(), ignored)) {
      std::filesystem::resize_file(save_.WritePath(), kHeaderBytes + data + (data & 1), ignored);
      if (ignored) return Fail("cannot shorten the output: " + ignored.message());
    }
  }
  if (!save_.Commit()) return Fail(save_.Error());
  return true;
}

}  // namespace velmora::host

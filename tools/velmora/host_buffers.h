// The renderer's side of the streaming loops: media samples over memory it
// allocates once, and an output pin that hands out one such sample again and
// again and passes what is delivered to a sink. While the tail is drained the
// pin lets only a set number of frames through; after that it refuses to hand
// out samples, as a stopped host does, and the drain ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio_file.h"
#include "shell/format.h"
#include "shell/media_sample.h"
#include "shell/tail_silence.h"
#include "write_behind.h"

namespace velmora::cli {

// The result GetDeliveryBuffer gives once the pin no longer hands out
// samples (the allocator of a stopped graph is decommitted).
inline constexpr HRESULT kPortStopped = static_cast<HRESULT>(0x80040211u);

// A media sample over a fixed block of memory.
class MemorySample final : public IMediaBuffer {
 public:
  explicit MemorySample(std::int32_t size);
  // Offers only the first size bytes (at most the memory it has) from now on.
  void Limit(std::int32_t size);

  HRESULT GetTime(MediaTime* start, MediaTime* stop) override;
  HRESULT SetTime(const MediaTime* start, const MediaTime* stop) override;
  HRESULT GetMediaTime(MediaTime* start, MediaTime* stop) override;
  HRESULT SetMediaTime(const MediaTime* start, const MediaTime* stop) override;
  bool IsSyncPoint() override { return syncPoint_; }
  HRESULT SetSyncPoint(bool syncPoint) override;
  bool IsDiscontinuity() override { return discontinuity_; }
  HRESULT SetDiscontinuity(bool discontinuity) override;
  std::uint8_t* Data() override { return data_.get(); }
  std::int32_t Size() override { return size_; }
  std::int32_t ActualDataLength() override { return length_; }
  HRESULT SetActualDataLength(std::int32_t length) override;

  // Back to an empty sample with no times and no flags.
  void Reset();

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::int32_t capacity_;
  std::int32_t size_;
  std::int32_t length_ = 0;
  bool haveTime_ = false;
  bool haveMediaTime_ = false;
  bool syncPoint_ = false;
  bool discontinuity_ = false;
  MediaTime start_ = 0;
  MediaTime stop_ = 0;
  MediaTime mediaStart_ = 0;
  MediaTime mediaStop_ = 0;
};

// Where delivered frames go.
class ISampleSink {
 public:
  // Interleaved frames in the output format; false when they could not be
  // taken.
  virtual bool Write(const std::uint8_t* data, std::uint32_t frames) = 0;

 protected:
  ~ISampleSink() = default;
};

// The output sample size a filter's allocator would grant: the input's
// (frames x input block align), doubled when mono becomes stereo, and never
// below the 512 bytes a filter insists on.
std::int32_t OutputSampleSize(std::uint32_t blockFrames, const ConnectedFormat& input,
                              const ConnectedFormat& output);

// The frames of each output sample while the tail is drained, whatever the
// input's block: where an engine finds its tail dead depends on the blocks it
// drains in, so the output does not depend on --block.
inline constexpr std::uint32_t kDrainBlockFrames = 4096;

class OutputPort final : public IOutputPort {
 public:
  // Samples of sampleSize bytes while the input streams, tailSampleSize
  // bytes while the tail drains; both allocated now.
  OutputPort(std::int32_t sampleSize, std::int32_t tailSampleSize, const ConnectedFormat& format,
             ISampleSink& sink);

  // From now on delivered frames count as tail, and at most limitFrames of
  // them pass.
  void BeginTail(std::uint64_t limitFrames);

  HRESULT GetDeliveryBuffer(IMediaBuffer** sample, const MediaTime* start,
                            const MediaTime* stop) override;
  HRESULT Deliver(IMediaBuffer* sample) override;
  void ReleaseBuffer(IMediaBuffer* sample) override;
  HRESULT DeliverEndOfStream() override;

  std::uint64_t FramesDelivered() const { return framesDelivered_; }
  std::uint64_t TailFrames() const { return tailFrames_; }
  // True when the tail went on past the limit and was cut there.
  bool TailCut() const { return tailCut_; }
  bool EndOfStreamSeen() const { return endOfStream_; }
  bool SinkFailed() const { return sinkFailed_; }

 private:
  MemorySample sample_;
  std::int32_t tailSampleSize_;
  std::uint16_t blockAlign_;
  ISampleSink& sink_;
  bool handedOut_ = false;
  bool inTail_ = false;
  bool tailCut_ = false;
  bool endOfStream_ = false;
  bool sinkFailed_ = false;
  std::uint64_t tailLimit_ = 0;
  std::uint64_t tailDeliveries_ = 0;
  std::uint64_t tailFrames_ = 0;
  std::uint64_t framesDelivered_ = 0;
};

// The silence at the end of what a tail has delivered so far, held back:
// it goes on only once sound follows it, so a tail that dies away ends
// with its last sound, whatever the blocks it came in and whether or not
// what it goes to could be cut short afterwards.
class SilenceHold {
 public:
  explicit SilenceHold(const ConnectedFormat& format)
      : formatTag_(format.formatTag), channels_(format.channels), align_(format.blockAlign) {}

  // Hands emit (a callable taking data and frames, true when it took them)
  // what may go on of a delivery: what is held, when sound follows it, then
  // the delivery up to its last sound; holds the rest.
  template <typename Emit>
  bool Take(const std::uint8_t* data, std::uint32_t frames, Emit&& emit) {
    const std::size_t count = std::size_t{frames} * channels_;
    const std::size_t sounded =
        formatTag_ == kFormatTagPcm
            ? SoundedSamples(reinterpret_cast<const std::int16_t*>(data), count)
            : SoundedSamples(reinterpret_cast<const float*>(data), count);
    const auto soundedFrames = static_cast<std::uint32_t>(SoundedFrames(sounded, channels_));
    if (soundedFrames > 0) {
      if (!Release(emit) || !emit(data, soundedFrames)) return false;
    }
    held_.insert(held_.end(), data + std::size_t{soundedFrames} * align_,
                 data + std::size_t{frames} * align_);
    return true;
  }
  // Hands on what is held (a tail cut at the limit was still sounding).
  template <typename Emit>
  bool Release(Emit&& emit) {
    const auto frames = static_cast<std::uint32_t>(HeldFrames());
    const bool passed = frames == 0 || emit(held_.data(), frames);
    held_.clear();
    return passed;
  }
  // Forgets what is held (the tail died away); the frames it held.
  std::uint64_t Drop() {
    const std::uint64_t frames = HeldFrames();
    held_.clear();
    return frames;
  }

 private:
  std::uint64_t HeldFrames() const { return align_ == 0 ? 0 : held_.size() / align_; }

  std::uint16_t formatTag_;
  std::size_t channels_;
  std::size_t align_;
  std::vector<std::uint8_t> held_;
};

// Writes delivered frames to a sound file in the output format (16-bit
// integers or floats, as they are) and keeps the peak of each channel and
// how many of its samples clipped. Once the tail begins it holds back
// silence, so the silence an engine drains after the last sound (as much
// as its last output block holds) never reaches the file.
//
// Float frames bound for a 16-bit file are turned into 16-bit samples as a
// filter's 16-bit output would be (scaled, truncated, saturated); bound for
// any other integer file, the library converts them, saturating, and a
// sample at or past full scale counts as clipped.
class FileSink final : public ISampleSink {
 public:
  // fileSubtype: the sample subtype of the file being written. The frames
  // reach the file from a thread of their own; the file is not to be used
  // elsewhere until Finish.
  FileSink(AudioFile& file, const ConnectedFormat& format, int fileSubtype);
  bool Write(const std::uint8_t* data, std::uint32_t frames) override;
  // Waits until the file holds every frame delivered; false when a write
  // failed.
  bool Finish() { return writer_.Finish(); }
  // Why a write failed.
  std::string WriteError() const;

  // Frames delivered from now on are tail: silence is held back until sound
  // follows it.
  void BeginTail() { inTail_ = true; }
  // The tail has ended: a tail cut at the limit keeps what is held, one that
  // died away ends at its last sound. False when the file would not take
  // what was held.
  bool EndTail(bool cutAtLimit);
  std::uint64_t FramesWritten() const { return framesWritten_; }
  // Frames of silence after the tail's last sound, not written.
  std::uint64_t SilenceDropped() const { return silenceDropped_; }

  // Peak magnitude of each channel, full scale 1.0.
  const std::vector<double>& Peaks() const { return peaks_; }
  // Samples of each channel at full scale: saturated 16-bit values (-32768
  // or 32767), or float values beyond 1.0 in magnitude.
  const std::vector<std::uint64_t>& Clipped() const { return clipped_; }

 private:
  bool WriteFloats(const float* samples, std::uint32_t frames);
  // Writes frames to the file as they are delivered.
  bool Emit(const std::uint8_t* data, std::uint32_t frames);

  AudioFile& file_;
  ConnectedFormat format_;
  bool toInt16_ = false;     // float frames into a 16-bit file
  bool integerFile_ = false;  // float frames into a file of integers
  std::vector<std::int16_t> converted_;  // a slice of frames on its way to 16 bits
  std::vector<double> peaks_;
  std::vector<std::uint64_t> clipped_;
  std::uint64_t framesWritten_ = 0;
  std::uint64_t silenceDropped_ = 0;
  bool inTail_ = false;
  SilenceHold hold_;
  WriteBehind writer_;  // last: its thread stops before the rest goes
};

}  // namespace velmora::cli

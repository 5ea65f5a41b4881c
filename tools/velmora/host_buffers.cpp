/*
 * Implements the host side of streaming. MemorySample is one reusable block of memory carrying the
 * times and flags of a media sample. OutputPort hands that single sample out, takes it back
 * through Deliver, counts frames and caps the tail at a limit. FileSink receives what Deliver
 * passes on, gathers per-channel peaks and clip counts, holds back trailing tail silence and
 * writes through a background writer, converting floats to 16-bit when the file needs it. Port and
 * sink keep separate tail flags, each set by its own BeginTail, and the silence the sink holds is
 * settled only by EndTail.
 */
#include "host_buffers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <sndfile.h>

namespace velmora::cli {

namespace {

// What a media sample answers when asked for times it does not carry.
constexpr auto kSampleTimeNotSet = static_cast<HRESULT>(0x80040249u);
constexpr auto kMediaTimeNotSet = static_cast<HRESULT>(0x80040251u);

}  // namespace

// A negative size is treated as zero; the whole capacity is offered until Limit is called.
MemorySample::MemorySample(std::int32_t size)
    : data_(std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(std::max(size, 0)))),
      capacity_(std::max(size, 0)),
      size_(capacity_) {}

// Limit can also grow back up to the capacity, so one allocation serves both the streaming and the
// tail sizes.
void MemorySample::Limit(std::int32_t size) { size_ = std::clamp(size, 0, capacity_); }

HRESULT MemorySample::GetTime(MediaTime* start, MediaTime* stop) {
  if (start == nullptr || stop == nullptr) return E_POINTER;
  if (!haveTime_) return kSampleTimeNotSet;
  *start = start_;
  *stop = stop_;
  return S_OK;
}

HRESULT MemorySample::SetTime(const MediaTime* start, const MediaTime* stop) {
  // A null for either time clears both times instead of failing.
  haveTime_ = start != nullptr && stop != nullptr;
  start_ = haveTime_ ? *start : 0;
  stop_ = haveTime_ ? *stop : 0;
  return S_OK;
}

HRESULT MemorySample::GetMediaTime(MediaTime* start, MediaTime* stop) {
  if (start == nullptr || stop == nullptr) return E_POINTER;
  if (!haveMediaTime_) return kMediaTimeNotSet;
  *start = mediaStart_;
  *stop = mediaStop_;
  return S_OK;
}

HRESULT MemorySample::SetMediaTime(const MediaTime* start, const MediaTime* stop) {
  haveMediaTime_ = start != nullptr && stop != nullptr;
  mediaStart_ = haveMediaTime_ ? *start : 0;
  mediaStop_ = haveMediaTime_ ? *stop : 0;
  return S_OK;
}

HRESULT MemorySample::SetSyncPoint(bool syncPoint) {
  syncPoint_ = syncPoint;
  return S_OK;
}

HRESULT MemorySample::SetDiscontinuity(bool discontinuity) {
  discontinuity_ = discontinuity;
  return S_OK;
}

HRESULT MemorySample::SetActualDataLength(std::int32_t length) {
  // The bound is the limited size, not the capacity, so a filter cannot claim more than it was
  // offered.
  if (length < 0 || length > size_) return E_INVALIDARG;
  length_ = length;
  return S_OK;
}

void MemorySample::Reset() {
  length_ = 0;
  haveTime_ = haveMediaTime_ = syncPoint_ = discontinuity_ = false;
  start_ = stop_ = mediaStart_ = mediaStop_ = 0;
}

// For example, 1024 frames of mono 16-bit (block align 2) make 2048 bytes, or 4096 when the output
// is stereo; 100 such frames give 200, which is raised to 512. The upper clamp keeps the result
// within int32.
std::int32_t OutputSampleSize(std::uint32_t blockFrames, const ConnectedFormat& input,
                              const ConnectedFormat& output) {
  std::uint64_t size = std::uint64_t{blockFrames} * input.blockAlign;
  if (input.channels == 1 && output.channels == 2) size *= 2;
  constexpr std::uint64_t kSmallestSample = 512;
  constexpr std::uint64_t kLargestSample = 0x7FFFFFFF;
  return static_cast<std::int32_t>(std::clamp(size, kSmallestSample, kLargestSample));
}

// The memory is sized for the larger of the two sizes, so BeginTail switches with Limit alone; the
// streaming size is offered first.
OutputPort::OutputPort(std::int32_t sampleSize, std::int32_t tailSampleSize,
                       const ConnectedFormat& format, ISampleSink& sink)
    : sample_(std::max(sampleSize, tailSampleSize)),
      tailSampleSize_(tailSampleSize),
      blockAlign_(format.blockAlign),
      sink_(sink) {
  sample_.Limit(sampleSize);
}

void OutputPort::BeginTail(std::uint64_t limitFrames) {
  sample_.Limit(tailSampleSize_);
  inTail_ = true;
  tailLimit_ = limitFrames;
}

HRESULT OutputPort::GetDeliveryBuffer(IMediaBuffer** sample, const MediaTime* start,
                                      const MediaTime* stop) {
  if (sample == nullptr) return E_POINTER;
  *sample = nullptr;
  if (endOfStream_) return kPortStopped;
  // Once the tail has filled its allowance, the drain is asking for more than
  // it may have: the tail is cut here.
  if (inTail_ && tailDeliveries_ > 0 && tailFrames_ >= tailLimit_) {
    tailCut_ = true;
    return kPortStopped;
  }
  // There is only one sample, so a second request before ReleaseBuffer fails.
  if (handedOut_) return E_UNEXPECTED;  // one sample only, and it is still out
  sample_.Reset();
  sample_.SetTime(start, stop);
  handedOut_ = true;
  *sample = &sample_;
  return S_OK;
}

HRESULT OutputPort::Deliver(IMediaBuffer* sample) {
  // Our own output sample, or an input sample processed in place.
  if (sample == nullptr) return E_POINTER;
  // A foreign sample, such as an input processed in place, is accepted; our own sample must
  // currently be handed out.
  if (sample == &sample_ && !handedOut_) return E_INVALIDARG;
  if (blockAlign_ == 0) return VFW_E_NOT_CONNECTED;
  auto frames = static_cast<std::uint64_t>(std::max(sample->ActualDataLength(), 0)) / blockAlign_;
  if (inTail_) {
    // Frames past the limit are dropped from the end of this delivery and the cut is recorded. For
    // example, with a limit of 10000 and 8192 already passed, a delivery of 4096 passes only 1808.
    const std::uint64_t room = tailLimit_ - std::min(tailFrames_, tailLimit_);
    if (frames > room) {
      frames = room;
      tailCut_ = true;
    }
    ++tailDeliveries_;
    tailFrames_ += frames;
  }
  // When the sink fails, the tail counters already include these frames but framesDelivered_ does
  // not.
  if (frames > 0 && !sink_.Write(sample->Data(), static_cast<std::uint32_t>(frames))) {
    sinkFailed_ = true;
    return STG_E_WRITEFAULT;
  }
  framesDelivered_ += frames;
  return S_OK;
}

void OutputPort::ReleaseBuffer(IMediaBuffer* sample) {
  if (sample == &sample_) handedOut_ = false;
}

HRESULT OutputPort::DeliverEndOfStream() {
  endOfStream_ = true;
  return S_OK;
}

namespace {

constexpr std::size_t kConvertFrames = 4096;

bool IsIntegerSubtype(int subtype) {
  switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The writer is told whether it writes 16-bit integers and how many bytes a frame takes: 16-bit
// for PCM input or converted floats, floats otherwise. For example, stereo floats into a 16-bit
// file give 4 bytes per frame.
FileSink::FileSink(AudioFile& file, const ConnectedFormat& format, int fileSubtype)
    : file_(file),
      format_(format),
      toInt16_(format.formatTag == kFormatTagFloat && fileSubtype == SF_FORMAT_PCM_16),
      integerFile_(format.formatTag == kFormatTagFloat && IsIntegerSubtype(fileSubtype)),
      peaks_(format.channels, 0.0),
      clipped_(format.channels, 0),
      hold_(format),
      writer_(file, format.formatTag == kFormatTagPcm || toInt16_,
              std::size_t{format.channels} *
                  (format.formatTag == kFormatTagPcm || toInt16_ ? sizeof(std::int16_t)
                                                                 : sizeof(float))) {
  if (toInt16_) converted_.resize(kConvertFrames * format.channels);
  // Floats bound for any other integer file are converted by the library, which is told to
  // saturate.
  if (integerFile_ && !toInt16_) file_.SaturateOnWrite();
}

namespace {

// The peak magnitude (of finite samples) and the count of samples at or
// beyond [low, high] of each channel of interleaved floats, added to peaks
// and clipped. Where the channels divide four, a vector of four samples
// holds each channel in fixed lanes.
void FloatStatistics(const float* samples, std::size_t count, std::size_t channels, float high,
                     float low, double* peaks, std::uint64_t* clipped) {
  // A vector comparison yields -1 in each true lane, which is why lanes counts downward and
  // -lanes[k] is the count.
  typedef float Floats __attribute__((vector_size(16)));
  typedef std::int32_t Counts __attribute__((vector_size(16)));
  std::size_t i = 0;
  // With 1, 2 or 4 channels, and i stepping by 4 from 0, lane k always holds channel k % channels.
  if (4 % channels == 0) {
    Floats peak{};
    while (i + 4 <= count) {
      // Lanes count down by one per clipped sample; a stretch stays far
      // from their limit.
      Counts lanes{};
      // Each stretch covers at most 2^24 samples, so a lane counts at most 2^22 and cannot
      // overflow before it is folded into clipped.
      const std::size_t end = std::min(count, i + (std::size_t{1} << 24)) / 4 * 4;
      for (; i < end; i += 4) {
        Floats x;
        std::memcpy(&x, samples + i, sizeof x);
        const Floats a = x < Floats{} ? -x : x;
        // NaN and infinities fail this test and never raise the peak; infinities can still count
        // as clipped, while NaN counts as neither.
        const Counts finite = a <= std::numeric_limits<float>::max();
        const Counts raise = (a > peak) & finite;
        peak = raise ? a : peak;
        lanes += (x >= high) | (x <= low);
      }
      for (std::size_t k = 0; k < 4; ++k) {
        clipped[k % channels] += static_cast<std::uint64_t>(-lanes[k]);
      }
    }
    for (std::size_t k = 0; k < 4; ++k) {
      peaks[k % channels] = std::max<double>(peaks[k % channels], peak[k]);
    }
  }
  // These are the samples left after the last full vector, or all of them when the channels do not
  // divide four.
  for (; i < count; ++i) {
    const float x = samples[i];
    const float a = std::abs(x);
    const std::size_t c = i % channels;
    if (a <= std::numeric_limits<float>::max()) peaks[c] = std::max<double>(peaks[c], a);
    clipped[c] += x >= high || x <= low;
  }
}

}  // namespace

bool FileSink::WriteFloats(const float* samples, std::uint32_t frames) {
  if (!toInt16_) return writer_.Write(samples, frames);
  const std::size_t channels = format_.channels;
  // Conversion runs in slices so converted_ never has to grow; a failed write stops the loop at
  // once.
  for (std::uint32_t done = 0; done < frames;) {
    const auto slice = static_cast<std::uint32_t>(std::min<std::size_t>(frames - done,
                                                                         kConvertFrames));
    FloatToInt16(samples + std::size_t{done} * channels, converted_.data(), slice * channels);
    if (!writer_.Write(converted_.data(), slice)) return false;
    done += slice;
  }
  return true;
}

bool FileSink::Write(const std::uint8_t* data, std::uint32_t frames) {
  const std::size_t channels = format_.channels;
  const std::size_t count = std::size_t{frames} * channels;
  if (format_.formatTag == kFormatTagPcm) {
    // Channel by channel, the peak and the count in locals: no division
    // per sample.
    const auto* samples = reinterpret_cast<const std::int16_t*>(data);
    for (std::size_t c = 0; c < channels; ++c) {
      int largest = 0;
      std::uint64_t clipped = 0;
      for (std::size_t i = c; i < count; i += channels) {
        const int s = samples[i];
        // The magnitude is taken in int, so -32768 becomes 32768 and scales to exactly 1.0.
        const int a = s < 0 ? -s : s;
        largest = a > largest ? a : largest;
        clipped += s == 32767 || s == -32768;
      }
      peaks_[c] = std::max(peaks_[c], largest / 32768.0);
      clipped_[c] += clipped;
    }
  } else {
    // 16-bit samples saturate from 32767/32768 of full scale, other
    // integers at full scale; floats keep what lies beyond it. As floats:
    // a sample clips at or above `high` or at or below `low`.
    constexpr float kAboveOne = 1.00000011920928955078125f;  // the float after 1
    // Into a 16-bit file, 0.99997 (32767/32768) already saturates and counts as clipped; a float
    // file counts only values strictly beyond plus or minus 1.
    const float high = toInt16_ ? 32767.0f / 32768.0f : integerFile_ ? 1.0f : kAboveOne;
    const float low = toInt16_ || integerFile_ ? -1.0f : -kAboveOne;
    FloatStatistics(reinterpret_cast<const float*>(data), count, channels, high, low,
                    peaks_.data(), clipped_.data());
  }
  const auto emit = [this](const std::uint8_t* d, std::uint32_t n) { return Emit(d, n); };
  // The statistics cover every delivered frame, including silence the hold may later drop.
  return inTail_ ? hold_.Take(data, frames, emit) : Emit(data, frames);
}

bool FileSink::EndTail(bool cutAtLimit) {
  inTail_ = false;
  if (cutAtLimit) {
    // A tail that was cut was still sounding, so what is held is written; a tail that died away
    // has its held frames dropped and counted.
    return hold_.Release([this](const std::uint8_t* d, std::uint32_t n) { return Emit(d, n); });
  }
  silenceDropped_ += hold_.Drop();
  return true;
}

bool FileSink::Emit(const std::uint8_t* data, std::uint32_t frames) {
  framesWritten_ += frames;
  return format_.formatTag == kFormatTagPcm
             ? writer_.Write(data, frames)
             : WriteFloats(reinterpret_cast<const float*>(data), frames);
}

std::string FileSink::WriteError() const {
  return writer_.Error().empty() ? file_.WriteError() : writer_.Error();
}

}  // namespace velmora::cli

// The glue between DirectShow samples and the portable streaming loops: an
// IMediaBuffer over an IMediaSample, and an IOutputPort over the output pin's
// allocator and its downstream input pin. Both live on the streaming thread's
// stack for one Receive or EndOfStream; nothing is allocated per sample.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <array>

#include "shell/media_sample.h"

namespace velmora::win {

class OutputPin;
class TransformFilter;

class SampleBuffer final : public IMediaBuffer {
 public:
  SampleBuffer() = default;
  explicit SampleBuffer(IMediaSample* sample) : sample_(sample) {}

  HRESULT GetTime(MediaTime* start, MediaTime* stop) override;
  HRESULT SetTime(const MediaTime* start, const MediaTime* stop) override;
  HRESULT GetMediaTime(MediaTime* start, MediaTime* stop) override;
  HRESULT SetMediaTime(const MediaTime* start, const MediaTime* stop) override;
  bool IsSyncPoint() override;
  HRESULT SetSyncPoint(bool syncPoint) override;
  bool IsDiscontinuity() override;
  HRESULT SetDiscontinuity(bool discontinuity) override;
  std::uint8_t* Data() override;
  std::int32_t Size() override;
  std::int32_t ActualDataLength() override;
  HRESULT SetActualDataLength(std::int32_t length) override;

  IMediaSample* Sample() const { return sample_; }
  void Attach(IMediaSample* sample) { sample_ = sample; }

 private:
  IMediaSample* sample_ = nullptr;  // no reference of its own
};

class OutputPort final : public IOutputPort {
 public:
  // While the input flushes no buffer is handed out, so a Receive or a
  // drain in progress ends instead of feeding a flushing pin.
  OutputPort(OutputPin& pin, const TransformFilter& filter) : pin_(pin), filter_(filter) {}
  ~OutputPort();
  OutputPort(const OutputPort&) = delete;
  OutputPort& operator=(const OutputPort&) = delete;

  HRESULT GetDeliveryBuffer(IMediaBuffer** sample, const MediaTime* start,
                            const MediaTime* stop) override;
  HRESULT Deliver(IMediaBuffer* sample) override;
  void ReleaseBuffer(IMediaBuffer* sample) override;
  HRESULT DeliverEndOfStream() override;

  // Lets the in-place step deliver the input sample itself.
  void AllowDelivery(SampleBuffer& input) { input_ = &input; }

 private:
  SampleBuffer* Find(IMediaBuffer* buffer);

  OutputPin& pin_;
  const TransformFilter& filter_;
  // The loops hold one output sample at a time; one spare for safety.
  std::array<SampleBuffer, 2> slots_{};
  SampleBuffer* input_ = nullptr;
};

}  // namespace velmora::win

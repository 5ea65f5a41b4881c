// The little the streaming loops need of media samples and of the output pin.
// The DirectShow adapter wraps IMediaSample and the output pin; the renderer
// and the tests provide buffers of their own.
#pragma once

#include <cstdint>

#include "platform_types.h"

namespace velmora {

class IMediaBuffer {
 public:
  // S_OK with both times, or a failure when the sample carries none.
  virtual HRESULT GetTime(MediaTime* start, MediaTime* stop) = 0;
  // Null pointers clear the times.
  virtual HRESULT SetTime(const MediaTime* start, const MediaTime* stop) = 0;
  virtual HRESULT GetMediaTime(MediaTime* start, MediaTime* stop) = 0;
  virtual HRESULT SetMediaTime(const MediaTime* start, const MediaTime* stop) = 0;
  virtual bool IsSyncPoint() = 0;
  virtual HRESULT SetSyncPoint(bool syncPoint) = 0;
  virtual bool IsDiscontinuity() = 0;
  virtual HRESULT SetDiscontinuity(bool discontinuity) = 0;
  virtual std::uint8_t* Data() = 0;
  virtual std::int32_t Size() = 0;
  virtual std::int32_t ActualDataLength() = 0;
  virtual HRESULT SetActualDataLength(std::int32_t length) = 0;

 protected:
  ~IMediaBuffer() = default;
};

class IOutputPort {
 public:
  // Hands out an empty output sample, stamped with the times when given.
  // The sample stays the caller's until ReleaseBuffer.
  virtual HRESULT GetDeliveryBuffer(IMediaBuffer** sample, const MediaTime* start,
                                    const MediaTime* stop) = 0;
  virtual HRESULT Deliver(IMediaBuffer* sample) = 0;
  virtual void ReleaseBuffer(IMediaBuffer* sample) = 0;
  virtual HRESULT DeliverEndOfStream() = 0;

 protected:
  ~IOutputPort() = default;
};

}  // namespace velmora

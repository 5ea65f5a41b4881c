/*
 * Moves media samples through an engine call in three ways. ReceiveSample copies an input sample
 * into one or more delivery buffers, ReceiveInPlace processes a sample's own memory and passes it
 * on, and DrainToEndOfStream pulls the engine's tail into fresh buffers until the engine reports
 * kEngineTailEnded. Each delivery buffer obtained from the output port is released on the paths
 * shown, and frame counts come from the connected formats' block alignment.
 */
#include "transform_loop.h"

namespace velmora {

namespace {

void CopySampleProperties(IMediaBuffer& from, IMediaBuffer& to, bool haveTimes,
                          const MediaTime& start, const MediaTime& stop) {
  if (haveTimes) to.SetTime(&start, &stop);
  to.SetSyncPoint(from.IsSyncPoint());
  to.SetDiscontinuity(from.IsDiscontinuity());
  MediaTime mediaStart = 0;
  MediaTime mediaStop = 0;
  if (SUCCEEDED(from.GetMediaTime(&mediaStart, &mediaStop))) {
    to.SetMediaTime(&mediaStart, &mediaStop);
  }
}

// Capacity in whole frames; a size of 0 or below gives 0, and a partial frame is not counted: 1002
// bytes at a blockAlign of 4 give 250 frames.
std::uint32_t CapacityFrames(IMediaBuffer& sample, const ConnectedFormat& format) {
  const std::int32_t size = sample.Size();
  return size > 0 ? static_cast<std::uint32_t>(size) / format.blockAlign : 0;
}

}  // namespace

HRESULT ReceiveSample(IMediaBuffer& input, IOutputPort& output, IEngineCall& engine,
                      const ConnectedFormat& inFormat, const ConnectedFormat& outFormat,
                      IFirstOutputHook* firstOutputHook) {
  if (inFormat.blockAlign == 0 || outFormat.blockAlign == 0) return VFW_E_NOT_CONNECTED;

  MediaTime start = 0;
  MediaTime stop = 0;
  // The input's times go to the first delivery buffer only when the input has them; later buffers
  // in the loop are requested without times.
  const bool haveTimes = SUCCEEDED(input.GetTime(&start, &stop));
  IMediaBuffer* out = nullptr;
  HRESULT hr = output.GetDeliveryBuffer(&out, haveTimes ? &start : nullptr,
                                        haveTimes ? &stop : nullptr);
  if (FAILED(hr)) return hr;

  CopySampleProperties(input, *out, haveTimes, start, stop);
  if (firstOutputHook != nullptr) {
    hr = firstOutputHook->OnFirstOutput(*out);
    if (FAILED(hr)) {
      output.ReleaseBuffer(out);
      return hr;
    }
  }
  // Only the first engine call for this input can carry kProcessFirst; the loop switches to
  // kProcessContinue for later chunks.
  ProcessMode mode = input.IsDiscontinuity() ? kProcessFirst : kProcessContinue;

  const std::int32_t length = input.ActualDataLength();
  std::uint32_t remaining = length > 0 ? static_cast<std::uint32_t>(length) : 0;
  const std::uint8_t* data = input.Data();
  // A sample without memory still passes on its times, as an empty one.
  alignas(8) static const std::uint8_t kNothing[8] = {};
  if (data == nullptr) {
    data = kNothing;
    remaining = 0;
  }

  for (;;) {
    std::uint32_t outFrames = CapacityFrames(*out, outFormat);
    std::uint32_t inFrames = remaining / inFormat.blockAlign;
    if (outFrames == 0 && inFrames > 0) {
      hr = E_FAIL;  // an output buffer too small for one frame can never drain this input
      break;
    }
    hr = ProcessMediaBytes(engine, mode, data, &inFrames, out->Data(), &outFrames, inFormat,
                           outFormat);
    if (FAILED(hr)) break;
    out->SetActualDataLength(static_cast<std::int32_t>(outFormat.blockAlign * outFrames));
    hr = output.Deliver(out);
    if (FAILED(hr)) break;
    const std::uint32_t consumed = inFormat.blockAlign * inFrames;
    // The loop stops when the input is used up or less than one whole frame is left: with a
    // blockAlign of 4, 10 bytes remaining and 2 frames consumed, 2 bytes remain and are left
    // unprocessed.
    if (consumed >= remaining || remaining - consumed < inFormat.blockAlign) break;
    if (consumed == 0) {
      hr = E_FAIL;  // an engine that takes nothing would loop for ever
      break;
    }

    // The delivered buffer is released before the next one is obtained, so at most one is held at
    // a time.
    output.ReleaseBuffer(out);
    out = nullptr;
    data += consumed;
    remaining -= consumed;
    hr = output.GetDeliveryBuffer(&out, nullptr, nullptr);
    if (FAILED(hr)) return hr;
    mode = kProcessContinue;
  }
  output.ReleaseBuffer(out);
  return hr;
}

HRESULT ReceiveInPlace(IMediaBuffer& sample, IOutputPort& output, IEngineCall& engine,
                       const ConnectedFormat& format) {
  if (format.blockAlign == 0) return VFW_E_NOT_CONNECTED;
  const std::int32_t length = sample.ActualDataLength();
  std::uint8_t* data = sample.Data();
  std::uint32_t frames =
      length > 0 && data != nullptr ? static_cast<std::uint32_t>(length) / format.blockAlign : 0;
  if (frames > 0) {
    std::uint32_t outFrames = frames;
    const ProcessMode mode = sample.IsDiscontinuity() ? kProcessFirst : kProcessContinue;
    const HRESULT hr =
        ProcessMediaBytes(engine, mode, data, &frames, data, &outFrames, format, format);
    if (FAILED(hr)) return hr;
  }
  // frames is passed by address, and the length set here uses its value after the engine call.
  sample.SetActualDataLength(static_cast<std::int32_t>(frames * format.blockAlign));
  return output.Deliver(&sample);
}

HRESULT DrainToEndOfStream(IOutputPort& output, IEngineCall& engine,
                           const ConnectedFormat& inFormat, const ConnectedFormat& outFormat) {
  // With no connected output format there is nothing to drain into, so only end of stream is sent.
  if (outFormat.blockAlign == 0) return output.DeliverEndOfStream();
  int failures = 0;
  for (;;) {
    IMediaBuffer* out = nullptr;
    HRESULT hr = output.GetDeliveryBuffer(&out, nullptr, nullptr);
    if (FAILED(hr)) return hr;

    std::uint32_t frames = CapacityFrames(*out, outFormat);
    hr = frames == 0 ? E_FAIL
                     : ProcessMediaBytes(engine, kProcessDrain, nullptr, nullptr, out->Data(),
                                         &frames, inFormat, outFormat);
    if (FAILED(hr)) {
      output.ReleaseBuffer(out);
      // Only consecutive failures are counted, since a success resets the count; after
      // kMaxDrainFailures in a row, end of stream is still delivered before the error is returned.
      if (++failures < kMaxDrainFailures) continue;
      output.DeliverEndOfStream();
      return hr;
    }
    failures = 0;

    if (hr == kEngineTailEnded) {
      HRESULT delivered = S_OK;
      if (frames > 0) {
        out->SetActualDataLength(static_cast<std::int32_t>(outFormat.blockAlign * frames));
        delivered = output.Deliver(out);
      }
      output.ReleaseBuffer(out);
      const HRESULT eos = output.DeliverEndOfStream();
      // A failed delivery of the last block takes precedence over the result of end of stream,
      // which is sent in either case.
      return FAILED(delivered) ? delivered : eos;
    }

    out->SetActualDataLength(static_cast<std::int32_t>(outFormat.blockAlign * frames));
    const HRESULT delivered = output.Deliver(out);
    output.ReleaseBuffer(out);
    if (FAILED(delivered)) {
      output.DeliverEndOfStream();
      return delivered;
    }
  }
}

}  // namespace velmora

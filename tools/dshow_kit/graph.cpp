/*
 * Wraps the platform's graph manager for the tests. A filter's pins are found by walking its pin
 * enumerator, two filters are joined through their first output and first input pins with
 * ConnectDirect, and a graph is run and waited on through its IMediaControl and IMediaEvent. Hex
 * turns result codes into text for failure messages.
 */
#include "tools/dshow_kit/graph.h"

#include <cstdio>

#include "shell/com_ptr.h"

namespace velmora::dshow_kit {

std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

HRESULT FindFilterPins(IBaseFilter* filter, IPin** input, IPin** output) {
  *input = nullptr;
  *output = nullptr;
  ComPtr<IEnumPins> pins;
  HRESULT hr = filter->EnumPins(pins.Put());
  if (FAILED(hr)) return hr;
  IPin* pin = nullptr;
  // Later pins of a direction already found are released; each pin kept goes to the caller with
  // the reference Next gave it.
  while (pins->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION direction;
    pin->QueryDirection(&direction);
    IPin** slot = direction == PINDIR_INPUT ? input : output;
    if (*slot == nullptr) {
      *slot = pin;
    } else {
      pin->Release();
    }
  }
  return *input != nullptr && *output != nullptr ? S_OK : E_FAIL;
}

HRESULT FindPin(IBaseFilter* filter, PIN_DIRECTION direction, IPin** pin) {
  ComPtr<IPin> input;
  ComPtr<IPin> output;
  // The other direction's pin is released when its ComPtr goes out of scope; only the one asked
  // for is detached to the caller.
  FindFilterPins(filter, input.Put(), output.Put());
  *pin = (direction == PINDIR_INPUT ? input : output).Detach();
  return *pin != nullptr ? S_OK : E_FAIL;
}

HRESULT ConnectFilters(IGraphBuilder* graph, IBaseFilter* from, IBaseFilter* to) {
  ComPtr<IPin> out;
  ComPtr<IPin> in;
  if (FAILED(FindPin(from, PINDIR_OUTPUT, out.Put())) ||
      FAILED(FindPin(to, PINDIR_INPUT, in.Put()))) {
    return E_FAIL;
  }
  // A null type lets the two pins agree on the type themselves.
  return graph->ConnectDirect(out.Get(), in.Get(), nullptr);
}

HRESULT RunToCompletion(IGraphBuilder* graph, DWORD timeoutMilliseconds, long* eventCode) {
  *eventCode = 0;
  ComPtr<IMediaControl> control = ComPtr<IGraphBuilder>::Share(graph).As<IMediaControl>(
      IID_IMediaControl);
  ComPtr<IMediaEvent> events = ComPtr<IGraphBuilder>::Share(graph).As<IMediaEvent>(
      IID_IMediaEvent);
  if (!control || !events) return E_NOINTERFACE;
  HRESULT hr = control->Run();
  if (SUCCEEDED(hr)) {
    hr = events->WaitForCompletion(static_cast<long>(timeoutMilliseconds), eventCode);
  }
  // The graph is stopped after a failed Run and after a timeout as well.
  control->Stop();
  // WaitForCompletion can succeed with some other code, such as EC_USERABORT, and that counts as a
  // failure.
  if (SUCCEEDED(hr) && *eventCode != EC_COMPLETE) hr = E_FAIL;
  return hr;
}

}  // namespace velmora::dshow_kit

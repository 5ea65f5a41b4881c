// Helpers for building and running graphs with the platform's filter graph
// manager: a filter's pins by direction, connecting two filters, running a
// graph until its renderers report completion, and result codes as text.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <string>

namespace velmora::dshow_kit {

// "0x80004005".
std::string Hex(HRESULT hr);

// The first input and the first output pin of a filter; E_FAIL when it
// lacks either (what it has is still handed out).
HRESULT FindFilterPins(IBaseFilter* filter, IPin** input, IPin** output);
// The first pin of a filter in one direction; E_FAIL when it has none.
HRESULT FindPin(IBaseFilter* filter, PIN_DIRECTION direction, IPin** pin);
// Connects the first output pin of from to the first input pin of to,
// directly, with the type the pins agree on.
HRESULT ConnectFilters(IGraphBuilder* graph, IBaseFilter* from, IBaseFilter* to);

// Runs the graph and waits until it completes, it reports an error or the
// time is up; the graph is stopped in every case. S_OK on completion; the
// error the graph reported; E_ABORT when the time ran out.
HRESULT RunToCompletion(IGraphBuilder* graph, DWORD timeoutMilliseconds, long* eventCode);

}  // namespace velmora::dshow_kit

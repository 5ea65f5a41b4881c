// Tavelin in a running graph of stereo float at 44.1 kHz with the test's
// settings made, and its page open on a UI thread of its own: the start of
// every test that watches the page while audio flows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "compressor_traits.h"
#include "tavelin_page_fixture.h"
#include "gui/ui_thread.h"

namespace velmora::wine_test {

class StreamingTavelin {
 public:
  explicit StreamingTavelin(const std::vector<Setting>& settings);
  ~StreamingTavelin();
  StreamingTavelin(const StreamingTavelin&) = delete;
  StreamingTavelin& operator=(const StreamingTavelin&) = delete;

  // Empty when the graph runs and the page is open.
  const std::string& Error() const { return error_; }

  EffectGraph<ITavelinParameters>& Graph() { return *graph_; }
  TavelinPageSession& Page() { return *page_; }

 private:
  std::string error_;
  std::unique_ptr<EffectGraph<ITavelinParameters>> graph_;
  UiThread ui_;
  std::unique_ptr<TavelinPageSession> page_;
};

}  // namespace velmora::wine_test

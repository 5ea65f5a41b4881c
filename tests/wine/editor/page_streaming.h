// A compressor in a running graph of stereo float at 44.1 kHz with the
// test's settings made, and its page open on a UI thread of its own: the
// start of every test that watches a page while audio flows.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "compressor_traits.h"
#include "editor_page_session.h"
#include "gui/ui_thread.h"

namespace velmora::wine_test {

template <class Parameters, class Session>
class StreamingPage {
 public:
  StreamingPage(const ModuleCopy& copy, const std::vector<Setting>& settings) {
    if (!copy.error.empty()) {
      error_ = copy.error;
      return;
    }
    GraphSetup setup;
    setup.input = Float32(2, 44100);
    graph_ = std::make_unique<EffectGraph<Parameters>>(*copy.module, setup);
    if (!graph_->Ok()) {
      error_ = graph_->Error();
      return;
    }
    for (const auto& [id, value] : settings) {
      if (graph_->parameters->SetValue(id, value) != S_OK) {
        error_ = "setting parameter " + std::to_string(id) + " failed";
        return;
      }
    }
    if (graph_->ConnectAll() != S_OK || graph_->Run() != S_OK) {
      error_ = "the graph would not connect and run";
      return;
    }
    page_ = std::make_unique<Session>(ui_, graph_->filter.Get());
    if (!page_->Ok()) error_ = page_->Error();
  }
  // The page goes before its UI thread, the graph stops after both.
  ~StreamingPage() { page_.reset(); }
  StreamingPage(const StreamingPage&) = delete;
  StreamingPage& operator=(const StreamingPage&) = delete;

  // Empty when the graph runs and the page is open.
  const std::string& Error() const { return error_; }

  EffectGraph<Parameters>& Graph() { return *graph_; }
  Session& Page() { return *page_; }

 private:
  std::string error_;
  std::unique_ptr<EffectGraph<Parameters>> graph_;
  UiThread ui_;
  std::unique_ptr<Session> page_;
};

}  // namespace velmora::wine_test

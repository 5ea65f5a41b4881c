/*
 * Builds a running stereo float graph of the Tavelin module, applies the given settings, and then
 * opens its page session. The first failure stops the constructor and is kept in error_, and later
 * steps never run.
 */
#include "tavelin_streaming.h"

namespace velmora::wine_test {

StreamingTavelin::StreamingTavelin(const std::vector<Setting>& settings) {
  const TavelinCopy& copy = Tavelin();
  if (!copy.error.empty()) {
    error_ = copy.error;
    return;
  }
  GraphSetup setup;
  setup.input = Float32(2, 44100);
  graph_ = std::make_unique<EffectGraph<ITavelinParameters>>(*copy.module, setup);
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
  // The page session gets the running filter, so it opens only after the graph connected and
  // started.
  page_ = std::make_unique<TavelinPageSession>(ui_, graph_->filter.Get());
  if (!page_->Ok()) error_ = page_->Error();
}

StreamingTavelin::~StreamingTavelin() {
  // The page goes before its UI thread, the graph stops after both.
  page_.reset();
}

}  // namespace velmora::wine_test

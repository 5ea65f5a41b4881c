// Tavelin streaming with its page open.
#pragma once

#include <vector>

#include "page_streaming.h"
#include "tavelin_page_fixture.h"

namespace velmora::wine_test {

class StreamingTavelin : public StreamingPage<ITavelinParameters, TavelinPageSession> {
 public:
  explicit StreamingTavelin(const std::vector<Setting>& settings)
      : StreamingPage(Tavelin(), settings) {}
};

}  // namespace velmora::wine_test

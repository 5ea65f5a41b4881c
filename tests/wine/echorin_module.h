// The Echorin module under test: the generic loader with Echorin's details.
#pragma once

#include "module_under_test.h"

namespace velmora::wine_test {

class EchorinModule {
 public:
  static const ModuleUnderTest& Instance();
};

}  // namespace velmora::wine_test

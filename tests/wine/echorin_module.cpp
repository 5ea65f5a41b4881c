/*
 * Looks up the module spec keyed "echorin" and returns the shared loader built for it.
 */
#include "echorin_module.h"

namespace velmora::wine_test {

const ModuleUnderTest& EchorinModule::Instance() {
  return ModuleUnderTest::For(*FindModuleSpec("echorin"));
}

}  // namespace velmora::wine_test

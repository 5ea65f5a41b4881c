// Registration from inside the process: DllRegisterServer makes the filter
// known to COM and to the filter mapper, DllUnregisterServer forgets it.
// (The same through regsvr32 runs as separate tests.)
#include <gtest/gtest.h>
#include <windows.h>

#include "echorin_module.h"
#include "graph_test_support.h"
#include "registration_checks.h"

namespace velmora::wine_test {
namespace {

TEST(Registration, RegisterThenUnregister) {
  const ModuleUnderTest& module = EchorinModule::Instance();
  ASSERT_TRUE(module.Loaded()) << module.LoadError();
  ASSERT_HR(S_OK, module.RegisterServer());
  {
    SCOPED_TRACE("after DllRegisterServer");
    CheckRegistered(module.Details());
  }
  ASSERT_HR(S_OK, module.UnregisterServer());
  {
    SCOPED_TRACE("after DllUnregisterServer");
    CheckUnregistered(module.Details());
  }
}

}  // namespace
}  // namespace velmora::wine_test

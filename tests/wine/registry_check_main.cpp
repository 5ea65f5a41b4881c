// Run after regsvr32 has registered (--expect=registered) or unregistered
// (--expect=unregistered) a module (--module=hallmere; Echorin when not
// given): checks what hosts find.
#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <cstring>
#include <string_view>

#include "registration_checks.h"

namespace {

// kUnknown stays in place until an --expect flag is seen, and the test fails on it.
enum class Expect { kUnknown, kRegistered, kUnregistered };
Expect expected = Expect::kUnknown;
std::string_view moduleKey = "echorin";

TEST(RegistrationAfterRegsvr32, MatchesExpectedState) {
  ASSERT_NE(expected, Expect::kUnknown) << "pass --expect=registered or --expect=unregistered";
  const velmora::wine_test::ModuleSpec* module = velmora::wine_test::FindModuleSpec(moduleKey);
  ASSERT_NE(module, nullptr) << "no module " << moduleKey;
  if (expected == Expect::kRegistered) {
    velmora::wine_test::CheckRegistered(*module);
  } else {
    velmora::wine_test::CheckUnregistered(*module);
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest has already removed its own flags from argv. When a flag is repeated, the last
  // one wins.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--expect=registered") == 0) expected = Expect::kRegistered;
    if (std::strcmp(argv[i], "--expect=unregistered") == 0) expected = Expect::kUnregistered;
    // The view points into argv, which outlives the tests.
    if (std::strncmp(argv[i], "--module=", 9) == 0) moduleKey = argv[i] + 9;
  }
  // Exit code 2 keeps a COM start-up failure apart from RUN_ALL_TESTS's 0 or 1.
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
  const int result = RUN_ALL_TESTS();
  CoUninitialize();
  return result;
}

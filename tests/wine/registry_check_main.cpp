// Run after regsvr32 has registered (--expect=registered) or unregistered
// (--expect=unregistered) the module: checks what hosts find.
#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <cstring>

#include "registration_checks.h"

namespace {

enum class Expect { kUnknown, kRegistered, kUnregistered };
Expect expected = Expect::kUnknown;

TEST(RegistrationAfterRegsvr32, MatchesExpectedState) {
  ASSERT_NE(expected, Expect::kUnknown) << "pass --expect=registered or --expect=unregistered";
  if (expected == Expect::kRegistered) {
    velmora::wine_test::CheckRegistered();
  } else {
    velmora::wine_test::CheckUnregistered();
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--expect=registered") == 0) expected = Expect::kRegistered;
    if (std::strcmp(argv[i], "--expect=unregistered") == 0) expected = Expect::kUnregistered;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
  const int result = RUN_ALL_TESTS();
  CoUninitialize();
  return result;
}

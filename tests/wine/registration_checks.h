// The registration state as a host sees it, checked with GoogleTest
// assertions; shared by the in-process registration tests and the checks
// that run after regsvr32.
#pragma once

namespace velmora::wine_test {

// COM server keys of both classes, the filter category entry, the mapper's
// answers (merit exactly 0x200000, audio input of any subtype, no video)
// and creation through CoCreateInstance.
void CheckRegistered();
// None of the above remains.
void CheckUnregistered();

}  // namespace velmora::wine_test

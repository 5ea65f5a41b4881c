// The registration state of a module as a host sees it, checked with
// GoogleTest assertions; shared by the in-process registration tests and the
// checks that run after regsvr32.
#pragma once

#include "module_under_test.h"

namespace velmora::wine_test {

// COM server keys of the filter class (the page registers with the panel,
// so nothing is written for it yet), the filter category entry, the
// mapper's answers (merit exactly 0x200000, audio input of any subtype, no
// video) and creation through CoCreateInstance with the parameter interface.
void CheckRegistered(const ModuleSpec& module);
// None of the above remains.
void CheckUnregistered(const ModuleSpec& module);

}  // namespace velmora::wine_test

// What every dialog-page module shares, checked once for each: its filter
// starts on its first program, every field has its get/put pair in its own
// slots and clamps, the plain methods follow the pairs, the record saves and
// loads and refuses what is not its own, the built-in programs list and
// apply, the class and page identifiers, and the module unloads once its
// objects are gone. A module's test program instantiates the suite:
//
//   INSTANTIATE_TEST_SUITE_P(Hallmere, EffectModuleTest,
//                            ::testing::Values(EffectModuleCase{...}), CaseName);
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "module_under_test.h"
#include "shell/effect_descriptor.h"

namespace velmora::wine_test {

struct EffectModuleCase {
  const char* key;  // the module's details, FindModuleSpec(key)
  const EffectDescriptor* descriptor;
  // SetMeterSource and GetMeterSource stand between the pairs and
  // GetPersistStream.
  bool meterSourceMethods;
  std::vector<std::wstring> programNames;
  int recordLength;  // bytes of the stored record, header included
  // Another plug-in's identifier: its records are refused.
  const GUID* foreignIid;
};

// Failure messages name the module.
inline void PrintTo(const EffectModuleCase& c, std::ostream* os) {
  *os << c.key;
}

class EffectModuleTest : public ::testing::TestWithParam<EffectModuleCase> {
 protected:
  const ModuleUnderTest& Module() const;
};

std::string CaseName(const ::testing::TestParamInfo<EffectModuleCase>& info);

// The raw slots of a parameter interface, called as a host built against
// the slot table would.
namespace slots {

inline void** Table(IUnknown* object) {
  return *reinterpret_cast<void***>(object);
}
HRESULT GetParameters(IUnknown* parameters, int* block);
HRESULT SetParameters(IUnknown* parameters, const int* block);
HRESULT GetFormat(IUnknown* parameters, int index, WAVEFORMATEX* format);
HRESULT RegisterWindow(IUnknown* parameters, HWND window, int id);
// The pair of field i: slots 7 + 2i and 8 + 2i.
HRESULT GetField(IUnknown* parameters, int field, int* value);
HRESULT PutField(IUnknown* parameters, int field, int value);
void SetMeterSource(IUnknown* parameters, int slot, int source);
int GetMeterSource(IUnknown* parameters, int slot);
IPersistStream* GetPersistStream(IUnknown* parameters, int slot);

}  // namespace slots

}  // namespace velmora::wine_test

// What the module's tests share: the module loaded as a host loads it
// (LoadLibrary and its exports), audio media types and a recording pin from
// the DirectShow kit, a window that collects posted messages, and the
// fixture of one filter that must be released with no reference and no
// object of the module left behind.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>
#include <mmreg.h>
#include <ocidl.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "effects/echorin/echorin_descriptor.h"
#include "effects/echorin/echorin_fields.h"
#include "effects/echorin/win/echorin_ids.h"
#include "effects/echorin/win/echorin_parameters.h"
#include "shell/com_ptr.h"
#include "shell/win/factory_presets.h"
#include "shell/win/media_type.h"
#include "shell/win/sample_adapter.h"
#include "tools/dshow_kit/media_type.h"
#include "tools/dshow_kit/recording_pin.h"

namespace velmora::win::test {

using dshow_kit::RecordingPin;
using echorin::Descriptor;

// --- The module under test

// A path of the build tree as Wine's Z: drive shows it.
inline std::wstring WinePath(const char* path) {
  std::wstring wide = path[0] == '/' ? L"Z:" : L"";
  for (const char* p = path; *p != '\0'; ++p) {
    wide.push_back(*p == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(*p)));
  }
  return wide;
}

template <class Function>
inline Function Resolve(HMODULE module, const char* name) {
  const FARPROC address = GetProcAddress(module, name);
  Function function = nullptr;
  static_assert(sizeof function == sizeof address);
  std::memcpy(&function, &address, sizeof function);
  return function;
}

class EchorinModule {
 public:
  static EchorinModule& Get() {
    static EchorinModule module;
    return module;
  }

  HMODULE handle = nullptr;
  bool commonControlsBefore = false;
  HRESULT(WINAPI* getClassObject)(REFCLSID, REFIID, void**) = nullptr;
  HRESULT(WINAPI* canUnloadNow)() = nullptr;
  HRESULT(WINAPI* registerServer)() = nullptr;
  HRESULT(WINAPI* unregisterServer)() = nullptr;

  HRESULT CreateFilter(IBaseFilter** filter) {
    ComPtr<IClassFactory> factory;
    HRESULT hr = getClassObject(CLSID_EchorinFilter, IID_IClassFactory, factory.PutVoid());
    if (FAILED(hr)) return hr;
    return factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter));
  }

 private:
  EchorinModule() {
    // Loaded once and kept, as COM keeps a server it has used.
    commonControlsBefore = GetModuleHandleW(L"comctl32.dll") != nullptr;
    handle = LoadLibraryW(WinePath(VELMORA_ECHORIN_DLL).c_str());
    if (handle == nullptr) return;
    getClassObject = Resolve<decltype(getClassObject)>(handle, "DllGetClassObject");
    canUnloadNow = Resolve<decltype(canUnloadNow)>(handle, "DllCanUnloadNow");
    registerServer = Resolve<decltype(registerServer)>(handle, "DllRegisterServer");
    unregisterServer = Resolve<decltype(unregisterServer)>(handle, "DllUnregisterServer");
  }
};

// --- Media types for the checks

// A wave type made by the DirectShow kit, with the changes the checks need.
class AudioType {
 public:
  AudioType(WORD tag, WORD channels, DWORD rate, WORD bits, ULONG formatSize = 18)
      : spec_{.tag = tag, .channels = channels, .rate = rate, .bits = bits,
              .formatBytes = formatSize},
        type_(dshow_kit::MakeWaveType(spec_)) {}

  AM_MEDIA_TYPE* Get() { return &type_.Get(); }
  AudioType& Major(const GUID& major) {
    spec_.majorType = major;
    type_ = dshow_kit::MakeWaveType(spec_);
    return *this;
  }
  AudioType& Compressed() {
    spec_.temporalCompression = true;
    type_ = dshow_kit::MakeWaveType(spec_);
    return *this;
  }

 private:
  dshow_kit::WaveSpec spec_;
  dshow_kit::MediaType type_;
};

inline const WAVEFORMATEX& WaveOf(const AM_MEDIA_TYPE& type) {
  return *reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
}

// A message-only window whose posted messages the test can collect.
class ListeningWindow {
 public:
  ListeningWindow()
      : window_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                nullptr)) {}
  ~ListeningWindow() { Destroy(); }
  HWND Handle() const { return window_; }
  void Destroy() {
    if (window_ != nullptr) DestroyWindow(window_);
    window_ = nullptr;
  }
  // The messages of one kind waiting for the window, taken out.
  std::vector<MSG> Take(UINT message) {
    std::vector<MSG> taken;
    MSG msg;
    while (PeekMessageW(&msg, window_, message, message, PM_REMOVE)) taken.push_back(msg);
    return taken;
  }

 private:
  HWND window_;
};

// --- Fixture: one filter, released at the end with nothing left behind

class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(module.handle, nullptr) << "echorin.dll did not load";
    ASSERT_EQ(module.CreateFilter(filter.Put()), S_OK);
  }

  void TearDown() override {
    if (filter) {
      EXPECT_EQ(filter.Detach()->Release(), 0u) << "references left on the filter";
    }
    EXPECT_EQ(module.canUnloadNow(), S_OK) << "objects of the module still alive";
  }

  template <class Interface>
  ComPtr<Interface> Query(REFIID iid) {
    ComPtr<Interface> result;
    EXPECT_EQ(filter->QueryInterface(iid, result.PutVoid()), S_OK);
    return result;
  }

  ComPtr<IPin> Pin(const wchar_t* name) {
    ComPtr<IPin> pin;
    EXPECT_EQ(filter->FindPin(name, pin.Put()), S_OK);
    return pin;
  }

  std::array<int, echorin::kFieldCount> Block() {
    std::array<int, echorin::kFieldCount> block{};
    EXPECT_EQ(Query<IEchorinParameters>(IID_IEchorinParameters)->GetParameters(block.data()), S_OK);
    return block;
  }

  EchorinModule& module = EchorinModule::Get();
  ComPtr<IBaseFilter> filter;
};

inline std::array<int, echorin::kFieldCount> ProgramBlock(std::size_t program) {
  std::array<int, echorin::kFieldCount> block{};
  const auto& values = Descriptor().programs[program].values;
  std::copy(values.begin(), values.end(), block.begin());
  return block;
}

}  // namespace velmora::win::test

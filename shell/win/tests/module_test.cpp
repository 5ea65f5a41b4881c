// The Echorin module without a graph: its exports, class objects, version
// resource and unloading. COM is set up once for the whole program here.
#include "shell/win/tests/test_support.h"

namespace velmora::win::test {
namespace {

// COM is started once in a single-threaded apartment for the whole test program and stopped after
// every test has run.
class ComEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    // Loaded before any test, so what it loads at start is its own doing.
    EchorinModule::Get();
  }
  void TearDown() override { CoUninitialize(); }
};
// Adding the environment at static initialization registers it before the tests run; googletest
// takes ownership and deletes it.
const auto* const kComEnvironment = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

// --- Module and class objects

TEST(ModuleTest, ExportsTheFourServerFunctions) {
  EchorinModule& module = EchorinModule::Get();
  ASSERT_NE(module.handle, nullptr);
  EXPECT_NE(module.getClassObject, nullptr);
  EXPECT_NE(module.canUnloadNow, nullptr);
  EXPECT_NE(module.registerServer, nullptr);
  EXPECT_NE(module.unregisterServer, nullptr);
  // DllMain must not be exported by name.
  EXPECT_EQ(GetProcAddress(module.handle, "DllMain"), nullptr);
}

TEST(ModuleTest, LoadingTheModuleLoadsTheCommonControls) {
  EchorinModule& module = EchorinModule::Get();
  ASSERT_NE(module.handle, nullptr);
  // If comctl32 was already present before the module loaded, its presence proves nothing, so the
  // test is skipped.
  if (module.commonControlsBefore) GTEST_SKIP() << "comctl32.dll was loaded before the module";
  EXPECT_NE(GetModuleHandleW(L"comctl32.dll"), nullptr);
}

// One string of the module's version resource, in its one translation.
std::wstring VersionString(const std::wstring& file, const wchar_t* name) {
  // Each failure step returns its own placeholder, so a failed EXPECT_EQ shows where the lookup
  // stopped.
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return L"<no version resource>";
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return L"<unreadable>";
  const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  wchar_t* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) ||
      value == nullptr) {
    return L"<missing>";
  }
  // The value points into data, so it is copied into the returned wstring before data goes away.
  return value;
}

TEST(ModuleTest, CarriesItsVersionResource) {
  const std::wstring file = WinePath(VELMORA_ECHORIN_DLL);
  EXPECT_EQ(VersionString(file, L"CompanyName"), L"Velmora");
  EXPECT_EQ(VersionString(file, L"ProductName"), L"Velmora Echorin");
  EXPECT_EQ(VersionString(file, L"FileVersion"), WinePath(VELMORA_VERSION));
  EXPECT_EQ(VersionString(file, L"ProductVersion"), WinePath(VELMORA_VERSION));
}

TEST(ModuleTest, CanUnloadOnlyWithoutObjectsAndLocks) {
  EchorinModule& module = EchorinModule::Get();
  ASSERT_NE(module.handle, nullptr);
  // Traced: S_OK with nothing alive; S_FALSE while a class factory lives, while the server is
  // locked, or while a filter lives; S_OK again once all are gone.
  EXPECT_EQ(module.canUnloadNow(), S_OK);

  ComPtr<IClassFactory> factory;
  ASSERT_EQ(module.getClassObject(CLSID_EchorinFilter, IID_IClassFactory, factory.PutVoid()), S_OK);
  EXPECT_EQ(module.canUnloadNow(), S_FALSE) << "a class object is alive";

  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  factory.Reset();
  EXPECT_EQ(module.canUnloadNow(), S_FALSE) << "the server is locked";
  // A new factory is fetched to call LockServer(FALSE), since the locking one has already been
  // released.
  ASSERT_EQ(module.getClassObject(CLSID_EchorinFilter, IID_IClassFactory, factory.PutVoid()), S_OK);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);

  ComPtr<IBaseFilter> filter;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, filter.PutVoid()), S_OK);
  factory.Reset();
  EXPECT_EQ(module.canUnloadNow(), S_FALSE) << "a filter is alive";
  filter.Reset();
  EXPECT_EQ(module.canUnloadNow(), S_OK);
}

TEST(ModuleTest, ClassObjectRefusals) {
  EchorinModule& module = EchorinModule::Get();
  ASSERT_NE(module.handle, nullptr);
  void* object = reinterpret_cast<void*>(1);
  // A CLSID the module does not serve is refused, and the out pointer is cleared.
  EXPECT_EQ(module.getClassObject(IID_IEchorinParameters, IID_IClassFactory, &object),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(module.getClassObject(CLSID_EchorinFilter, IID_IClassFactory, nullptr), E_POINTER);

  ComPtr<IClassFactory> factory;
  ASSERT_EQ(module.getClassObject(CLSID_EchorinFilter, IID_IClassFactory, factory.PutVoid()), S_OK);
  ComPtr<IBaseFilter> outer;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, outer.PutVoid()), S_OK);
  object = reinterpret_cast<void*>(1);
  // Aggregation is refused, and so is an interface the filter lacks; each refusal clears the out
  // pointer.
  EXPECT_EQ(factory->CreateInstance(outer.Get(), IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPin, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  outer.Reset();
  factory.Reset();
  // Refused creations must not leave any object that keeps the module from unloading.
  EXPECT_EQ(module.canUnloadNow(), S_OK) << "a refused creation left an object behind";
}

TEST(ModuleTest, ParameterInterfaceIdIsTheStreamRecordsIdentifier) {
  // The IID must match the identifier the descriptor stores as parametersIid.
  EXPECT_TRUE(IsEqualGUID(IID_IEchorinParameters, ToGUID(Descriptor().parametersIid)));
}
}  // namespace
}  // namespace velmora::win::test

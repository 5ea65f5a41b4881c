#include "tavelin_page_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "editor/editor_host.h"
#include "editor/win/resource_bitmaps.h"
#include "effects/tavelin/compressor_engine.h"
#include "effects/tavelin/tavelin_layout.h"
#include "effects/tavelin/tavelin_panel.h"
#include "effects/tavelin/win/tavelin_ids.h"
#include "gui/page_session.h"
#include "gui_input.h"
#include "tools/dshow_kit/module_files.h"

namespace velmora::wine_test {

namespace {

namespace gui = editor_gui;
using dshow_kit::Narrow;
namespace lay = tavelin::layout;

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"" : path.substr(0, slash + 1);
}

void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(path + L"\\");
      else
        DeleteFileW(path.c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

TavelinCopy MakeCopy() {
  TavelinCopy copy;
  const ModuleSpec* spec = FindModuleSpec("tavelin");
  const std::wstring source = ModulePath(*spec);
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  // Copies of earlier runs whose module is no longer loaded go first.
  const std::wstring pattern = std::wstring(temp) + L"velmora-tavelin-page-";
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((pattern + L"*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do RemoveTree(std::wstring(temp) + found.cFileName + L"\\");
    while (FindNextFileW(search, &found));
    FindClose(search);
  }
  copy.folder = pattern + std::to_wstring(GetCurrentProcessId()) + L"\\";
  CreateDirectoryW(copy.folder.c_str(), nullptr);
  if (!CopyFileW(source.c_str(), (copy.folder + L"tavelin.dll").c_str(), FALSE)) {
    copy.error = "cannot copy " + Narrow(source);
    return copy;
  }
  CopyFileW((FolderOf(source) + L"duo.HLP").c_str(), (copy.folder + L"duo.HLP").c_str(), FALSE);
  const std::string variable = ModuleEnvironmentVariable(*spec) + "=" +
                               Narrow(copy.folder + L"tavelin.dll");
  _putenv(variable.c_str());
  copy.module = &ModuleUnderTest::For(*spec);
  if (!copy.module->Loaded()) {
    copy.error = copy.module->LoadError();
    return copy;
  }
  copy.handle = GetModuleHandleW((copy.folder + L"tavelin.dll").c_str());
  if (copy.handle == nullptr) copy.error = "the copy is not the module loaded";
  return copy;
}


constexpr char kTopClass[] = "TavelinPageTestHost";
constexpr int kMargin = 6;

HWND MakeTop() {
  static const bool registered = [] {
    WNDCLASSA type{};
    type.lpfnWndProc = DefWindowProcA;
    type.hInstance = GetModuleHandleA(nullptr);
    type.hCursor = LoadCursor(nullptr, IDC_ARROW);
    type.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    type.lpszClassName = kTopClass;
    return RegisterClassA(&type) != 0;
  }();
  (void)registered;
  RECT outer{0, 0, lay::kPanelWidth + 2 * kMargin, lay::kPanelHeight + 2 * kMargin};
  const DWORD style = WS_POPUP | WS_CAPTION | WS_VISIBLE | WS_CLIPCHILDREN;
  AdjustWindowRect(&outer, style, FALSE);
  return CreateWindowExA(0, kTopClass, "Tavelin", style, 40, 40, outer.right - outer.left,
                         outer.bottom - outer.top, nullptr, nullptr, GetModuleHandleA(nullptr),
                         nullptr);
}

// A host without a window, for drawing natively.
class SurfaceOnly final : public editor::EditorHost {
 public:
  SurfaceOnly() : EditorHost(lay::kPanelWidth, lay::kPanelHeight) {}
  void CopyToWindow(const editor::Rect&) override {}
  std::uint32_t CaretBlinkTime() const override { return 500; }
};

}  // namespace

const TavelinCopy& Tavelin() {
  static const TavelinCopy copy = MakeCopy();
  return copy;
}

std::wstring PresetFolder() {
  return Tavelin().folder + L"Presets\\";
}

std::wstring PresetFile(const std::string& name) {
  return PresetFolder() + std::wstring(name.begin(), name.end()) + L".stp";
}

void RemovePresetFolder() {
  RemoveTree(PresetFolder());
  DeleteFileW(PresetFolder().substr(0, PresetFolder().size() - 1).c_str());
}

std::vector<std::uint8_t> FileBytes(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool PutFile(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

TavelinPageSession::TavelinPageSession(gui::UiThread& ui, IBaseFilter* filter) : ui_(ui) {
  const TavelinCopy& copy = Tavelin();
  if (!copy.error.empty()) {
    error_ = copy.error;
    return;
  }
  if (filter != nullptr) {
    filter_ = ComPtr<IBaseFilter>(filter);
  } else if (FAILED(copy.module->CreateFilter(filter_.Put()))) {
    error_ = "no filter";
    return;
  }
  parameters_ = filter_.As<ITavelinParameters>(IID_ITavelinParameters);
  ComPtr<IClassFactory> factory;
  if (FAILED(copy.module->GetClassObject(CLSID_TavelinPropertyPage, IID_IClassFactory,
                                         factory.PutVoid()))) {
    error_ = "the module serves no page class";
    return;
  }
  ui_.Call([&] {
    if (FAILED(factory->CreateInstance(nullptr, IID_IPropertyPage, page_.PutVoid()))) {
      error_ = "the page cannot be made";
      return;
    }
    site_ = MakePlainPageSite();
    page_->SetPageSite(site_.Get());
    IUnknown* objects[] = {filter_.Get()};
    if (FAILED(page_->SetObjects(1, objects))) {
      error_ = "SetObjects refused the filter";
      return;
    }
    top_ = MakeTop();
  });
  if (!error_.empty()) return;
  if (!Activate()) return;
  gui::MakeForeground(top_);
}

bool TavelinPageSession::Activate() {
  HRESULT hr = E_FAIL;
  ui_.Call([&] {
    const RECT place{kMargin, kMargin, kMargin + lay::kPanelWidth, kMargin + lay::kPanelHeight};
    hr = page_->Activate(top_, &place, FALSE);
    if (SUCCEEDED(hr)) page_->Show(SW_SHOW);
    editor_ = FindWindowExA(top_, nullptr, "EditorWindowClass", nullptr);
  });
  if (FAILED(hr) || editor_ == nullptr) {
    error_ = "the page does not activate";
    return false;
  }
  // Painted and ticking.
  gui::Pump(150);
  return true;
}

bool TavelinPageSession::Reactivate() {
  ui_.Call([&] { page_->Deactivate(); });
  return Activate();
}

TavelinPageSession::~TavelinPageSession() {
  Close();
}

void TavelinPageSession::Close() {
  if (!page_ && top_ == nullptr) return;
  ui_.Call([&] {
    if (page_) {
      page_->Deactivate();
      page_->SetObjects(0, nullptr);
      page_->SetPageSite(nullptr);
      page_.Reset();
    }
    site_.Reset();
    if (top_ != nullptr) DestroyWindow(top_);
    top_ = nullptr;
  });
  editor_ = nullptr;
}

POINT TavelinPageSession::At(int x, int y) const {
  return gui::OnScreen(editor_, x, y);
}

int TavelinPageSession::Value(int id) const {
  int value = -1;
  parameters_->GetValue(id, &value);
  return value;
}

std::vector<std::uint8_t> TavelinPageSession::Record() const {
  int size = 0;
  parameters_->GetRecordSize(&size);
  std::vector<std::uint8_t> record(static_cast<std::size_t>(size));
  parameters_->SaveRecord(record.data(), size);
  return record;
}

namespace {

// The engine's parameters with a meter of the test's choosing.
class FixedMeter final : public ParameterLink {
 public:
  FixedMeter(tavelin::CompressorEngine& engine, float meter) : engine_(engine), meter_(meter) {}
  void SetPosition(std::int32_t id, float position) override { engine_.SetPosition(id, position); }
  float GetPosition(std::int32_t id) override { return engine_.GetPosition(id); }
  void SetValue(std::int32_t id, std::int32_t value) override { engine_.SetValue(id, value); }
  std::int32_t GetValue(std::int32_t id) override { return engine_.GetValue(id); }
  std::size_t GetText(std::int32_t id, char* buffer, std::size_t size, TextForm form) override {
    return engine_.GetText(id, buffer, size, form);
  }
  void SetText(std::int32_t id, const char* text) override { engine_.SetText(id, text); }
  float ReadMeter(std::int32_t) override { return meter_; }

 private:
  tavelin::CompressorEngine& engine_;
  float meter_;
};

}  // namespace

editor::EditorSurface NativePanel(const std::vector<std::uint8_t>& record, float meter, int ticks) {
  tavelin::CompressorEngine engine;
  engine.Load(record);
  FixedMeter link(engine, meter);
  SurfaceOnly host;
  editor::win::ResourceBitmaps bitmaps(Tavelin().handle);
  tavelin::TavelinPanel panel(host, link, bitmaps);
  for (int i = 0; i < ticks; ++i) panel.TimerTick();
  panel.Paint();
  return host.Surface();
}

editor::EditorSurface NativePanel(const std::vector<std::uint8_t>& record) {
  // At rest the engine's meter reads nothing.
  return NativePanel(record, 0.0f, 1);
}


}  // namespace velmora::wine_test

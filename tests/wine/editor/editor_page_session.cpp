/*
 * Sets up a compressor module and its property page the way a host would, for tests. CopyModule
 * copies the module's DLL into a per-process temp folder, points the module's environment variable
 * at that copy, loads it, and checks that the loaded handle is the copy. PageSession then takes
 * that copy step by step: a filter, the filter's parameter interface, a page from the module's
 * class factory, and a top-level window on the UI thread. The first failing step leaves its reason
 * in error_ and skips the rest. Close undoes the page setup in reverse order, and the destructor
 * calls it.
 */
#include "editor_page_session.h"

#include "gui/page_session.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "gui_input.h"

namespace velmora::wine_test {

namespace {

namespace gui = editor_gui;

// The -1 length makes the converted size include the terminating null, so L"ab" gives length 3 and
// then 2 after the resize; a failed conversion gives length 0, a one-byte buffer and an empty
// result.
std::string Narrow(const std::wstring& wide) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, narrow.data(), length, nullptr, nullptr);
  narrow.resize(narrow.size() - 1);
  return narrow;
}

// Each byte becomes one wide character unchanged, so only ASCII text maps as-is.
std::wstring Wide(const std::string& narrow) {
  return std::wstring(narrow.begin(), narrow.end());
}

// Keeps the trailing separator, so L"C:\\m\\a.dll" gives L"C:\\m\\"; with no separator the result
// is empty and a later file name stays relative.
std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"" : path.substr(0, slash + 1);
}

// folder must end in a backslash, since the search pattern and child paths are appended directly;
// the contents go first so RemoveDirectoryW finds it empty, and any file that cannot be deleted
// leaves the folder behind.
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


constexpr char kTopClass[] = "VelmoraPageTestHost";
constexpr int kMargin = 6;

// The window class is registered once per process; the client area is the panel plus kMargin on
// every side, so a 400x300 panel gives 412x312 before AdjustWindowRect adds the caption and
// border.
HWND MakeTop(PanelSize size) {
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
  RECT outer{0, 0, size.width + 2 * kMargin, size.height + 2 * kMargin};
  const DWORD style = WS_POPUP | WS_CAPTION | WS_VISIBLE | WS_CLIPCHILDREN;
  AdjustWindowRect(&outer, style, FALSE);
  return CreateWindowExA(0, kTopClass, "Page", style, 40, 40, outer.right - outer.left,
                         outer.bottom - outer.top, nullptr, nullptr, GetModuleHandleA(nullptr),
                         nullptr);
}

}  // namespace

ModuleCopy CopyModule(const char* key) {
  ModuleCopy copy;
  const ModuleSpec* spec = FindModuleSpec(key);
  if (spec == nullptr) {
    copy.error = std::string("no module ") + key;
    return copy;
  }
  const std::wstring source = ModulePath(*spec);
  const std::wstring file = Wide(key) + L".dll";
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  // Copies of earlier runs whose module is no longer loaded go first.
  const std::wstring pattern = std::wstring(temp) + L"velmora-" + Wide(key) + L"-page-";
  WIN32_FIND_DATAW found;
  // This matches every earlier process's folder for this key, not only this process's folder.
  HANDLE search = FindFirstFileW((pattern + L"*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do RemoveTree(std::wstring(temp) + found.cFileName + L"\\");
    while (FindNextFileW(search, &found));
    FindClose(search);
  }
  // The process id keeps this run's folder apart from others; a CreateDirectoryW failure shows up
  // as the copy failing below.
  copy.folder = pattern + std::to_wstring(GetCurrentProcessId()) + L"\\";
  CreateDirectoryW(copy.folder.c_str(), nullptr);
  if (!CopyFileW(source.c_str(), (copy.folder + file).c_str(), FALSE)) {
    copy.error = "cannot copy " + Narrow(source);
    return copy;
  }
  // The help file's copy result is not checked, so a module without one still loads.
  CopyFileW((FolderOf(source) + L"duo.HLP").c_str(), (copy.folder + L"duo.HLP").c_str(), FALSE);
  const std::string variable =
      ModuleEnvironmentVariable(*spec) + "=" + Narrow(copy.folder + file);
  // The variable is set before ModuleUnderTest::For is reached, so a load it starts can see the
  // copy's path.
  _putenv(variable.c_str());
  copy.module = &ModuleUnderTest::For(*spec);
  if (!copy.module->Loaded()) {
    copy.error = copy.module->LoadError();
    return copy;
  }
  // Looking up the handle by the copy's full path finds it only if the loaded module is this copy
  // and not one loaded from elsewhere.
  copy.handle = GetModuleHandleW((copy.folder + file).c_str());
  if (copy.handle == nullptr) copy.error = "the copy is not the module loaded";
  return copy;
}

std::wstring PresetFolderOf(const ModuleCopy& copy) {
  return copy.folder + L"Presets\\";
}

std::wstring PresetFileOf(const ModuleCopy& copy, const std::string& name) {
  return PresetFolderOf(copy) + Wide(name) + L".stp";
}

void RemovePresetFolderOf(const ModuleCopy& copy) {
  const std::wstring folder = PresetFolderOf(copy);
  RemoveTree(folder);
  // The same path without its backslash is also deleted as a file, so a plain file named Presets
  // goes too.
  DeleteFileW(folder.substr(0, folder.size() - 1).c_str());
}

// A missing or unreadable file gives an empty vector.
std::vector<std::uint8_t> FileBytes(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool PutFile(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // False if the open or the write failed.
  return static_cast<bool>(out);
}

PageSession::PageSession(gui::UiThread& ui, const ModuleCopy& copy, PanelSize size,
                         IBaseFilter* filter)
    : ui_(ui), size_(size) {
  if (!copy.error.empty()) {
    error_ = copy.error;
    return;
  }
  const ModuleSpec& spec = copy.module->Details();
  if (filter != nullptr) {
    filter_ = ComPtr<IBaseFilter>(filter);
  } else if (FAILED(copy.module->CreateFilter(filter_.Put()))) {
    error_ = "no filter";
    return;
  }
  parameters_ = filter_.As<IEngineParameters>(*spec.parametersIid);
  if (!parameters_) {
    error_ = "the filter does not answer its parameter interface";
    return;
  }
  ComPtr<IClassFactory> factory;
  if (spec.pageClsid == nullptr ||
      FAILED(copy.module->GetClassObject(*spec.pageClsid, IID_IClassFactory, factory.PutVoid()))) {
    error_ = "the module serves no page class";
    return;
  }
  // error_ set inside the call is read right after Call returns; the window is made only after
  // SetObjects succeeds.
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
    top_ = MakeTop(size_);
  });
  if (!error_.empty()) return;
  if (!Activate()) return;
  gui::MakeForeground(top_);
}

bool PageSession::Activate() {
  HRESULT hr = E_FAIL;
  ui_.Call([&] {
    // The page sits inside the margins, in top_'s client coordinates.
    const RECT place{kMargin, kMargin, kMargin + size_.width, kMargin + size_.height};
    hr = page_->Activate(top_, &place, FALSE);
    if (SUCCEEDED(hr)) page_->Show(SW_SHOW);
    // A page that activates without creating an EditorWindowClass child still counts as a failure.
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

bool PageSession::Reactivate() {
  ui_.Call([&] { page_->Deactivate(); });
  return Activate();
}

PageSession::~PageSession() {
  Close();
}

// A session that failed before creating both the page and the window returns here, as does a
// second call.
void PageSession::Close() {
  if (!page_ && top_ == nullptr) return;
  ui_.Call([&] {
    if (page_) {
      // The page is deactivated before it is disconnected from its objects and its site, and it is
      // released before its window is destroyed.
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

POINT PageSession::At(int x, int y) const {
  return gui::OnScreen(editor_, x, y);
}

int PageSession::Value(int id) const {
  // -1 is returned unchanged when GetValue writes nothing, because its result is not checked.
  int value = -1;
  parameters_->GetValue(id, &value);
  return value;
}

float PageSession::Position(int id) const {
  float position = -1.0f;
  parameters_->GetPosition(id, &position);
  return position;
}

std::string PageSession::Text(int id) const {
  // The zeroed buffer gives an empty string if GetText writes nothing.
  char text[32] = {};
  parameters_->GetText(id, 0, text, sizeof text);
  return text;
}

std::vector<std::uint8_t> PageSession::Record() const {
  // A size of 0 gives an empty record.
  int size = 0;
  parameters_->GetRecordSize(&size);
  std::vector<std::uint8_t> record(static_cast<std::size_t>(size));
  parameters_->SaveRecord(record.data(), size);
  return record;
}


}  // namespace velmora::wine_test

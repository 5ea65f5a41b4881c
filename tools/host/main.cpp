// velmora-host: renders a WAV file through the Echorin filter in a real
// DirectShow graph, as a host application would:
//   file source -> wave parser -> Echorin -> WAV writer
// (with a file source of its own in place of the first two when the filter
// refuses the wave parser's format).
//
//   velmora-host render INPUT.wav OUTPUT.wav [--program N|NAME]
//                [--set Field=Value]... [--module PATH]
//
// Settings are applied in the order given after the filter's own start
// (its first program): --program, then each --set. The filter comes from
// the module file (--module, else VELMORA_ECHORIN_DLL, else echorin.dll
// beside this program) or, failing that, from its COM registration.
#include <dshow.h>
#include <mmreg.h>
#include <objbase.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <stdexcept>
#include <string>
#include <vector>

#include "effects/echorin/win/echorin_parameters.h"
#include "shell/win/factory_presets.h"
#include "wav_file_source.h"
#include "wav_writer_filter.h"

namespace {

// The wave parser's class: not in every SDK's uuids.
constexpr CLSID kWaveParser = {
    0xd51bd5a1, 0x7548, 0x11cf, {0xa5, 0x20, 0x00, 0x80, 0xc7, 0x7e, 0xf5, 0x8a}};

constexpr char kUsage[] =
    "usage: velmora-host render INPUT.wav OUTPUT.wav [options]\n"
    "\n"
    "Plays INPUT through the Echorin filter in a DirectShow graph and writes\n"
    "what comes out, the effect's tail included, to OUTPUT (16-bit PCM or\n"
    "32-bit float like the input, always stereo).\n"
    "\n"
    "options:\n"
    "  --program N|NAME     start from this built-in program\n"
    "  --set FIELD=VALUE    set a field to a stored integer (repeatable)\n"
    "  --module PATH        the Echorin module to load\n";

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

void Check(HRESULT hr, const std::string& what) {
  if (FAILED(hr)) throw Failure(what + " failed (" + Hex(hr) + ")");
}

template <class T>
struct Ref {
  T* p = nullptr;
  Ref() = default;
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() {
    if (p != nullptr) p->Release();
  }
  T* operator->() const { return p; }
  void** Out() { return reinterpret_cast<void**>(&p); }
};

std::wstring Widen(const char* text) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
  wide.resize(wide.size() - 1);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  const int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, narrow.data(), length, nullptr, nullptr);
  narrow.resize(narrow.size() - 1);
  return narrow;
}

// A path as the Windows side knows it. A Unix path (which only reaches us
// under Wine) goes through Wine's own mapping when it is there.
std::wstring WindowsPath(const char* path) {
  if (path[0] == '/') {
    using ToDos = WCHAR*(CDECL*)(const char*);
    const auto toDos = reinterpret_cast<ToDos>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (toDos != nullptr) {
      if (WCHAR* dos = toDos(path)) {
        std::wstring result = dos;
        HeapFree(GetProcessHeap(), 0, dos);
        return result;
      }
    }
  }
  return Widen(path);
}

bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  }
  return true;
}

struct Options {
  std::wstring input;
  std::wstring output;
  std::string program;
  std::vector<std::pair<std::string, int>> sets;
  std::wstring module;
};

int ParseInteger(const std::string& text, const std::string& what) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || value < INT_MIN || value > INT_MAX) {
    throw Failure(what + ": not an integer: " + text);
  }
  return static_cast<int>(value);
}

Options Parse(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) != "render") throw Failure("");
  Options options;
  std::vector<std::string> positional;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw Failure(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--program") {
      options.program = value();
    } else if (arg == "--set") {
      const std::string assignment = value();
      const std::size_t equals = assignment.find('=');
      if (equals == std::string::npos || equals == 0) {
        throw Failure("--set takes FIELD=VALUE, not " + assignment);
      }
      options.sets.emplace_back(assignment.substr(0, equals),
                                ParseInteger(assignment.substr(equals + 1), "--set"));
    } else if (arg == "--module") {
      options.module = WindowsPath(value().c_str());
    } else if (arg.rfind("--", 0) == 0) {
      throw Failure("unknown option " + arg);
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) throw Failure("render takes INPUT and OUTPUT");
  options.input = WindowsPath(positional[0].c_str());
  options.output = WindowsPath(positional[1].c_str());
  return options;
}

std::wstring DefaultModulePath() {
  if (const char* configured = std::getenv("VELMORA_ECHORIN_DLL")) {
    if (*configured != '\0') return WindowsPath(configured);
  }
  std::vector<wchar_t> self(MAX_PATH * 4);
  const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
  std::wstring folder(self.data(), length);
  const std::size_t slash = folder.find_last_of(L"\\/");
  return (slash == std::wstring::npos ? L"" : folder.substr(0, slash + 1)) + L"echorin.dll";
}

// The filter from the module's class object, else from COM's registration.
void CreateEchorin(const std::wstring& modulePath, IBaseFilter** filter) {
  if (HMODULE module = LoadLibraryW(modulePath.c_str())) {
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    const auto get = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    if (get == nullptr) throw Failure(Narrow(modulePath) + " is not a COM server module");
    Ref<IClassFactory> factory;
    Check(get(CLSID_EchorinFilter, IID_IClassFactory, factory.Out()), "DllGetClassObject");
    Check(factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter)),
          "creating the Echorin filter");
    return;
  }
  const DWORD loadError = GetLastError();
  const HRESULT hr = CoCreateInstance(CLSID_EchorinFilter, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IBaseFilter, reinterpret_cast<void**>(filter));
  if (FAILED(hr)) {
    throw Failure("cannot load " + Narrow(modulePath) + " (error " + std::to_string(loadError) +
                  ") and the filter is not registered (" + Hex(hr) + ")");
  }
}

using Putter = HRESULT (STDMETHODCALLTYPE IEchorinParameters::*)(int);
struct FieldPut {
  const char* name;
  Putter put;
};
#define VELMORA_FIELD_PUT(index, field) FieldPut{#field, &IEchorinParameters::Put##field},
constexpr FieldPut kFields[] = {VELMORA_ECHORIN_FIELDS(VELMORA_FIELD_PUT)};
#undef VELMORA_FIELD_PUT

void ApplySettings(IBaseFilter* filter, const Options& options) {
  if (!options.program.empty()) {
    Ref<IFactoryPresets> programs;
    Check(filter->QueryInterface(IID_IFactoryPresets, programs.Out()), "the programs interface");
    int count = 0;
    Check(programs->GetCount(&count), "counting the programs");
    int chosen = -1;
    const std::wstring wanted = Widen(options.program.c_str());
    for (int i = 0; i < count && chosen < 0; ++i) {
      WCHAR name[65] = {};
      if (SUCCEEDED(programs->GetName(i, name, 64)) && SameTextIgnoringCase(name, wanted)) {
        chosen = i;
      }
    }
    if (chosen < 0) {
      const std::string& text = options.program;
      if (text.find_first_not_of("0123456789") != std::string::npos || text.size() > 6) {
        throw Failure("no program named " + text);
      }
      chosen = std::atoi(text.c_str());
      if (chosen >= count)
        throw Failure("no program " + text + " (there are " + std::to_string(count) + ")");
    }
    Check(programs->Select(chosen), "selecting program " + std::to_string(chosen));
  }
  Ref<IEchorinParameters> parameters;
  Check(filter->QueryInterface(IID_IEchorinParameters, parameters.Out()),
        "the parameters interface");
  for (const auto& [field, value] : options.sets) {
    const FieldPut* found = nullptr;
    for (const FieldPut& candidate : kFields) {
      if (SameTextIgnoringCase(Widen(candidate.name), Widen(field.c_str()))) found = &candidate;
    }
    if (found == nullptr) throw Failure("no field named " + field);
    Check(((*parameters.p).*(found->put))(value), "setting " + field);
  }
}

// The first pin of a filter in one direction.
void PinOf(IBaseFilter* filter, PIN_DIRECTION direction, IPin** pin) {
  *pin = nullptr;
  Ref<IEnumPins> pins;
  Check(filter->EnumPins(&pins.p), "listing pins");
  IPin* candidate = nullptr;
  while (*pin == nullptr && pins->Next(1, &candidate, nullptr) == S_OK) {
    PIN_DIRECTION d;
    if (SUCCEEDED(candidate->QueryDirection(&d)) && d == direction) {
      *pin = candidate;
    } else {
      candidate->Release();
    }
  }
  if (*pin == nullptr) throw Failure("a filter lacks a pin");
}

void Connect(IGraphBuilder* graph, IBaseFilter* from, IBaseFilter* to, const char* what) {
  Ref<IPin> out, in;
  PinOf(from, PINDIR_OUTPUT, &out.p);
  PinOf(to, PINDIR_INPUT, &in.p);
  Check(graph->ConnectDirect(out.p, in.p, nullptr), std::string("connecting ") + what);
}

// The platform's file source and wave parser, connected to the Echorin
// filter's input; false when the filter refuses what the parser offers.
bool ConnectThroughWaveParser(IGraphBuilder* graph, const std::wstring& input,
                              IBaseFilter* echorin) {
  Ref<IBaseFilter> source;
  Check(graph->AddSourceFilter(input.c_str(), L"Source", &source.p), "opening " + Narrow(input));
  Ref<IBaseFilter> parser;
  Check(CoCreateInstance(kWaveParser, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, parser.Out()),
        "creating the wave parser");
  Check(graph->AddFilter(parser.p, L"Wave Parser"), "adding the wave parser");
  Connect(graph, source.p, parser.p, "the file to the wave parser");

  HRESULT hr;
  {
    // Wine's parser frees its output pin when its input is disconnected,
    // whatever references are held: let go of the pin before removing it.
    Ref<IPin> out, in;
    PinOf(parser.p, PINDIR_OUTPUT, &out.p);
    PinOf(echorin, PINDIR_INPUT, &in.p);
    hr = graph->ConnectDirect(out.p, in.p, nullptr);
  }
  if (SUCCEEDED(hr)) return true;
  if (hr != VFW_E_NO_ACCEPTABLE_TYPES && hr != VFW_E_TYPE_NOT_ACCEPTED && hr != E_INVALIDARG) {
    Check(hr, "connecting the wave parser to the Echorin filter");
  }
  graph->RemoveFilter(parser.p);
  graph->RemoveFilter(source.p);
  return false;
}

int Render(const Options& options) {
  Ref<IGraphBuilder> graph;
  Check(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         graph.Out()),
        "creating the filter graph");

  Ref<IBaseFilter> echorin;
  CreateEchorin(options.module.empty() ? DefaultModulePath() : options.module, &echorin.p);
  Check(graph->AddFilter(echorin.p, L"Echorin"), "adding the Echorin filter");
  ApplySettings(echorin.p, options);

  if (!ConnectThroughWaveParser(graph.p, options.input, echorin.p)) {
    // Some wave parsers (Wine's, for float files) describe the samples with
    // the extensible format, which the filter does not take: read the file
    // with our own source, which offers the plain format.
    std::string error;
    velmora::host::WavFileSource* own = velmora::host::WavFileSource::Open(options.input, &error);
    if (own == nullptr) throw Failure(Narrow(options.input) + ": " + error);
    Ref<IBaseFilter> ownRef;
    ownRef.p = own;
    std::fputs(
        "velmora-host: the filter refuses the wave parser's format; reading the file "
        "with velmora-host's own source\n",
        stderr);
    Check(graph->AddFilter(own, L"WAV File Source"), "adding the file source");
    Connect(graph.p, own, echorin.p, "the file source to the Echorin filter");
  }

  velmora::host::WavWriterFilter* writer = velmora::host::WavWriterFilter::Create(options.output);
  Ref<IBaseFilter> writerRef;
  writerRef.p = writer;
  Check(graph->AddFilter(writer, L"WAV Writer"), "adding the writer");
  Connect(graph.p, echorin.p, writer, "the Echorin filter to the writer");

  Ref<IMediaControl> control;
  Check(graph->QueryInterface(IID_IMediaControl, control.Out()), "the graph's control");
  Ref<IMediaEvent> events;
  Check(graph->QueryInterface(IID_IMediaEvent, events.Out()), "the graph's events");
  Check(control->Run(), "running the graph");
  long code = 0;
  const HRESULT waited = events->WaitForCompletion(10 * 60 * 1000, &code);
  control->Stop();
  if (waited == E_ABORT) throw Failure("the graph did not finish within ten minutes");
  Check(waited, "waiting for the graph");
  if (code != EC_COMPLETE) throw Failure("the graph stopped with event " + std::to_string(code));
  if (!writer->Commit()) throw Failure(Narrow(options.output) + ": " + writer->Error());

  const WAVEFORMATEX& format = writer->Format();
  std::printf("rendered %llu frames (%s, %u channels, %lu Hz) to %s\n",
              static_cast<unsigned long long>(writer->FramesWritten()),
              format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT ? "32-bit float" : "16-bit PCM",
              format.nChannels, static_cast<unsigned long>(format.nSamplesPerSec),
              Narrow(options.output).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = Parse(argc, argv);
  } catch (const Failure& failure) {
    if (*failure.what() != '\0') std::fprintf(stderr, "velmora-host: %s\n", failure.what());
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
    std::fputs("velmora-host: COM did not start\n", stderr);
    return 1;
  }
  int status = 1;
  try {
    status = Render(options);
  } catch (const Failure& failure) {
    std::fprintf(stderr, "velmora-host: %s\n", failure.what());
  }
  CoUninitialize();
  return status;
}

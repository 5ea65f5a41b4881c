// A small LV2 host for the tests: runs one plug-in over a sound file in
// blocks of N frames through lilv, as a host with that maximum block length
// does, and saves, restores and prints what the tests compare.
//
//   lv2_block_host URI IN OUT [--block N] [--set SYMBOL=VALUE]...
//       [--preset URI] [--restore-dir DIR] [--restore-record FILE]
//       [--state-dir DIR] [--record-out FILE] [--no-options]
//
// --preset and --restore-dir apply a preset or a saved state through lilv
// before streaming; --restore-record hands a file's bytes to the plug-in's
// state restore and prints its status; --state-dir saves the state through
// lilv after the run, --record-out the record the plug-in stores. The
// output controls' last values are printed as SYMBOL=VALUE lines.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Maps URIs to ids for lilv and the plug-in by a linear search over names, appending unknown URIs;
// slot 0 holds an empty name because URID 0 means unmapped, so real ids start at 1, and Unmap
// gives null for ids past the table.
struct Urids {
  std::vector<std::string> names{""};
  static LV2_URID Map(LV2_URID_Map_Handle h, const char* uri) {
    auto* self = static_cast<Urids*>(h);
    for (std::size_t i = 1; i < self->names.size(); ++i) {
      if (self->names[i] == uri) return static_cast<LV2_URID>(i);
    }
    self->names.emplace_back(uri);
    return static_cast<LV2_URID>(self->names.size() - 1);
  }
  static const char* Unmap(LV2_URID_Unmap_Handle h, LV2_URID urid) {
    auto* self = static_cast<Urids*>(h);
    return urid < self->names.size() ? self->names[urid].c_str() : nullptr;
  }
};

// Shared with SetPortValue and GetPortValue through their void* data; each control port is
// connected straight to its entry in controls, so writing an entry changes what the plug-in reads,
// and isControlIn marks the control inputs.
struct Host {
  const LilvPlugin* plugin = nullptr;
  std::vector<float> controls;  // by port index
  std::vector<bool> isControlIn;
};

// Called by lilv while restoring a state and directly for --set; values that are not float-sized
// are dropped, the type is ignored, and every port with the matching symbol is written, whether
// input or output.
void SetPortValue(const char* symbol, void* data, const void* value, std::uint32_t size,
                  std::uint32_t type) {
  auto* host = static_cast<Host*>(data);
  (void)type;
  if (size != sizeof(float)) return;
  for (std::uint32_t i = 0; i < lilv_plugin_get_num_ports(host->plugin); ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(host->plugin, i);
    if (std::strcmp(lilv_node_as_string(lilv_port_get_symbol(host->plugin, port)), symbol) == 0) {
      std::memcpy(&host->controls[i], value, sizeof(float));
    }
  }
}

// Called by lilv while saving a state: only control inputs are reported, so output values are
// never stored, and an unknown symbol yields null with size 0.
const void* GetPortValue(const char* symbol, void* data, std::uint32_t* size,
                         std::uint32_t* type) {
  auto* host = static_cast<Host*>(data);
  for (std::uint32_t i = 0; i < lilv_plugin_get_num_ports(host->plugin); ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(host->plugin, i);
    if (host->isControlIn[i] &&
        std::strcmp(lilv_node_as_string(lilv_port_get_symbol(host->plugin, port)), symbol) == 0) {
      *size = sizeof(float);
      *type = 0;
      return &host->controls[i];
    }
  }
  *size = 0;
  return nullptr;
}

// A store with one property, the plug-in's record, addressed by the key and type URIDs.
struct Bytes {
  std::vector<char> data;
  LV2_URID key;
  LV2_URID type;
};

// Answers only for the record key, handing over the held bytes flagged plain and portable; any
// other key gets null, which the plug-in sees as an absent property.
const void* RetrieveBytes(LV2_State_Handle h, std::uint32_t key, std::size_t* size,
                          std::uint32_t* type, std::uint32_t* flags) {
  auto* bytes = static_cast<Bytes*>(h);
  if (key != bytes->key) return nullptr;
  *size = bytes->data.size();
  *type = bytes->type;
  *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
  return bytes->data.data();
}

// Keeps only the record key, replacing whatever was held; other keys are refused with
// LV2_STATE_ERR_NO_PROPERTY.
LV2_State_Status StoreBytes(LV2_State_Handle h, std::uint32_t key, const void* value,
                            std::size_t size, std::uint32_t, std::uint32_t) {
  auto* bytes = static_cast<Bytes*>(h);
  if (key != bytes->key) return LV2_STATE_ERR_NO_PROPERTY;
  const char* p = static_cast<const char*>(value);
  bytes->data.assign(p, p + size);
  return LV2_STATE_SUCCESS;
}

// Prints the message with the tool's prefix and returns 1, so callers can return it from main.
int Fail(const std::string& message) {
  std::cerr << "lv2_block_host: " << message << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Fail("usage: URI IN OUT [options]");
  const std::string uri = argv[1];
  const std::string inPath = argv[2];
  const std::string outPath = argv[3];
  std::uint32_t block = 4096;
  std::vector<std::pair<std::string, float>> sets;
  std::string preset, restoreDir, restoreRecord, stateDir, recordOut;
  bool giveOptions = true;
  for (int i = 4; i < argc; ++i) {
    const std::string a = argv[i];
    // Consumes the following argument, or yields an empty string at the end: a trailing --block
    // becomes 0 and is refused below, and a trailing --preset or --state-dir leaves that option
    // unused.
    const auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--block") {
      block = static_cast<std::uint32_t>(std::strtoul(next().c_str(), nullptr, 10));
    } else if (a == "--set") {
      const std::string s = next();
      const auto eq = s.find('=');
      if (eq == std::string::npos) return Fail("--set SYMBOL=VALUE");
      // strtof turns a value that is no number into 0.
      sets.emplace_back(s.substr(0, eq), std::strtof(s.c_str() + eq + 1, nullptr));
    } else if (a == "--preset") {
      preset = next();
    } else if (a == "--restore-dir") {
      restoreDir = next();
    } else if (a == "--restore-record") {
      restoreRecord = next();
    } else if (a == "--state-dir") {
      stateDir = next();
    } else if (a == "--record-out") {
      recordOut = next();
    } else if (a == "--no-options") {
      giveOptions = false;
    } else {
      return Fail("unknown option " + a);
    }
  }
  if (block == 0) return Fail("--block must be at least 1");

  LilvWorld* world = lilv_world_new();
  // Loads every installed bundle, so the URI must be on the LV2 search path.
  lilv_world_load_all(world);
  LilvNode* uriNode = lilv_new_uri(world, uri.c_str());
  Host host;
  host.plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uriNode);
  if (host.plugin == nullptr) return Fail("no plug-in " + uri);

  SF_INFO inInfo{};
  SNDFILE* in = sf_open(inPath.c_str(), SFM_READ, &inInfo);
  if (in == nullptr) return Fail(inPath + ": cannot open");

  Urids urids;
  LV2_URID_Map map{&urids, Urids::Map};
  LV2_URID_Unmap unmap{&urids, Urids::Unmap};
  // The block length is offered as a 32-bit integer atom, both as the maximum and the nominal
  // length; the zeroed entry ends the list.
  const auto blockValue = static_cast<std::int32_t>(block);
  const LV2_URID intType = Urids::Map(&urids, LV2_ATOM__Int);
  const LV2_Options_Option options[] = {
      {LV2_OPTIONS_INSTANCE, 0, Urids::Map(&urids, LV2_BUF_SIZE__maxBlockLength),
       sizeof(std::int32_t), intType, &blockValue},
      {LV2_OPTIONS_INSTANCE, 0, Urids::Map(&urids, LV2_BUF_SIZE__nominalBlockLength),
       sizeof(std::int32_t), intType, &blockValue},
      {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
  };
  const LV2_Feature mapFeature{LV2_URID__map, &map};
  const LV2_Feature unmapFeature{LV2_URID__unmap, &unmap};
  const LV2_Feature optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
  // Carries no data; it declares that no run exceeds the maximum block length.
  const LV2_Feature boundedFeature{LV2_BUF_SIZE__boundedBlockLength, nullptr};
  const LV2_Feature* withOptions[] = {&mapFeature, &unmapFeature, &optionsFeature, &boundedFeature,
                                      nullptr};
  // With --no-options the plug-in gets only map and unmap and must pick its block limit itself.
  const LV2_Feature* withoutOptions[] = {&mapFeature, &unmapFeature, nullptr};
  const LV2_Feature* const* features = giveOptions ? withOptions : withoutOptions;

  // The plug-in runs at the input file's sample rate and may refuse it.
  LilvInstance* instance = lilv_plugin_instantiate(host.plugin, inInfo.samplerate, features);
  if (instance == nullptr) return Fail("instantiate refused at " + std::to_string(inInfo.samplerate));

  const std::uint32_t portCount = lilv_plugin_get_num_ports(host.plugin);
  host.controls.assign(portCount, 0.0f);
  host.isControlIn.assign(portCount, false);
  std::vector<float> mins(portCount), maxs(portCount), defaults(portCount);
  // Ports without a default get NaN here, which becomes 0 below.
  lilv_plugin_get_port_ranges_float(host.plugin, mins.data(), maxs.data(), defaults.data());
  LilvNode* audioClass = lilv_new_uri(world, LV2_CORE__AudioPort);
  LilvNode* controlClass = lilv_new_uri(world, LV2_CORE__ControlPort);
  LilvNode* inputClass = lilv_new_uri(world, LV2_CORE__InputPort);
  std::vector<std::uint32_t> audioIns, audioOuts, controlOuts;
  for (std::uint32_t i = 0; i < portCount; ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(host.plugin, i);
    const bool input = lilv_port_is_a(host.plugin, port, inputClass);
    // Ports that are neither audio nor control stay unconnected.
    if (lilv_port_is_a(host.plugin, port, audioClass)) {
      (input ? audioIns : audioOuts).push_back(i);
    } else if (lilv_port_is_a(host.plugin, port, controlClass)) {
      host.controls[i] = std::isnan(defaults[i]) ? 0.0f : defaults[i];
      host.isControlIn[i] = input;
      if (!input) controlOuts.push_back(i);
      // Connected before any restore, so restored and --set values land where the plug-in reads
      // them.
      lilv_instance_connect_port(instance, i, &host.controls[i]);
    }
  }
  // The input file must match the audio input count; the output file takes its channel count from
  // the audio outputs.
  if (static_cast<int>(audioIns.size()) != inInfo.channels) {
    return Fail("the plug-in takes " + std::to_string(audioIns.size()) + " channels, " + inPath +
                " has " + std::to_string(inInfo.channels));
  }

  // May be null; that matters only for --restore-record and --record-out, which check it.
  const auto* stateInterface = static_cast<const LV2_State_Interface*>(
      lilv_instance_get_extension_data(instance, LV2_STATE__interface));
  Bytes bytes{{}, Urids::Map(&urids, "urn:velmora:record"), Urids::Map(&urids, LV2_ATOM__Chunk)};

  // Order of application: preset, saved state, raw record, then --set, so each later source
  // overrides what an earlier one set.
  if (!preset.empty()) {
    LilvNode* presetNode = lilv_new_uri(world, preset.c_str());
    lilv_world_load_resource(world, presetNode);
    LilvState* state = lilv_state_new_from_world(world, &map, presetNode);
    if (state == nullptr) return Fail("no preset " + preset);
    lilv_state_restore(state, instance, SetPortValue, &host, 0, features);
    lilv_state_free(state);
    lilv_node_free(presetNode);
  }
  if (!restoreDir.empty()) {
    LilvState* state =
        lilv_state_new_from_file(world, &map, nullptr, (restoreDir + "/state.ttl").c_str());
    if (state == nullptr) return Fail("no state in " + restoreDir);
    lilv_state_restore(state, instance, SetPortValue, &host, 0, features);
    lilv_state_free(state);
  }
  if (!restoreRecord.empty()) {
    std::ifstream file(restoreRecord, std::ios::binary);
    // A missing or unreadable file gives an empty record, which is still handed to restore.
    bytes.data.assign(std::istreambuf_iterator<char>(file), {});
    if (stateInterface == nullptr) return Fail("no state interface");
    const LV2_State_Status status =
        stateInterface->restore(lilv_instance_get_handle(instance), RetrieveBytes, &bytes, 0,
                                features);
    // The numeric status is printed so tests can tell an accepted record from a refused one.
    std::cout << "restore=" << status << '\n';
  }
  for (const auto& [symbol, value] : sets) {
    SetPortValue(symbol.c_str(), &host, &value, sizeof value, 0);
  }

  SF_INFO outInfo{};
  outInfo.samplerate = inInfo.samplerate;
  outInfo.channels = static_cast<int>(audioOuts.size());
  outInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* out = sf_open(outPath.c_str(), SFM_WRITE, &outInfo);
  if (out == nullptr) return Fail(outPath + ": cannot create");

  const auto ic = static_cast<std::size_t>(inInfo.channels);
  const std::size_t oc = audioOuts.size();
  // sf_readf_float returns at most block frames, so no run exceeds the advertised maximum; only
  // the final block can be shorter.
  std::vector<float> interleavedIn(block * ic), interleavedOut(block * oc);
  std::vector<std::vector<float>> ins(ic, std::vector<float>(block)),
      outs(oc, std::vector<float>(block));
  for (std::size_t c = 0; c < ic; ++c) lilv_instance_connect_port(instance, audioIns[c], ins[c].data());
  for (std::size_t c = 0; c < oc; ++c) lilv_instance_connect_port(instance, audioOuts[c], outs[c].data());

  lilv_instance_activate(instance);
  for (;;) {
    const sf_count_t got = sf_readf_float(in, interleavedIn.data(), block);
    if (got <= 0) break;
    const auto frames = static_cast<std::size_t>(got);
    // Deinterleaves into the per-channel buffers the audio ports point at.
    for (std::size_t i = 0; i < frames; ++i) {
      for (std::size_t c = 0; c < ic; ++c) ins[c][i] = interleavedIn[i * ic + c];
    }
    lilv_instance_run(instance, static_cast<std::uint32_t>(frames));
    for (std::size_t i = 0; i < frames; ++i) {
      for (std::size_t c = 0; c < oc; ++c) interleavedOut[i * oc + c] = outs[c][i];
    }
    if (sf_writef_float(out, interleavedOut.data(), got) != got) return Fail("write failed");
  }
  lilv_instance_deactivate(instance);
  sf_close(out);
  sf_close(in);

  // Output controls hold the values from the final run.
  for (const std::uint32_t i : controlOuts) {
    const LilvPort* port = lilv_plugin_get_port_by_index(host.plugin, i);
    std::cout << lilv_node_as_string(lilv_port_get_symbol(host.plugin, port)) << '='
              << host.controls[i] << '\n';
  }
  if (!stateDir.empty()) {
    // GetPortValue supplies the control inputs, and the state and its files are written under
    // stateDir as state.ttl.
    LilvState* state = lilv_state_new_from_instance(
        host.plugin, instance, &map, nullptr, nullptr, nullptr, stateDir.c_str(), GetPortValue,
        &host, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
    if (state == nullptr ||
        lilv_state_save(world, &map, &unmap, state, nullptr, stateDir.c_str(), "state.ttl") != 0) {
      return Fail("cannot save the state in " + stateDir);
    }
    lilv_state_free(state);
  }
  if (!recordOut.empty()) {
    if (stateInterface == nullptr) return Fail("no state interface");
    // Cleared so bytes left from --restore-record cannot pass for a record the plug-in stored.
    bytes.data.clear();
    const LV2_State_Status status = stateInterface->save(lilv_instance_get_handle(instance),
                                                         StoreBytes, &bytes, 0, features);
    if (status != LV2_STATE_SUCCESS) return Fail("state save failed");
    std::ofstream file(recordOut, std::ios::binary);
    file.write(bytes.data.data(), static_cast<std::streamsize>(bytes.data.size()));
  }
  lilv_instance_free(instance);
  lilv_node_free(audioClass);
  lilv_node_free(controlClass);
  lilv_node_free(inputClass);
  lilv_node_free(uriNode);
  lilv_world_free(world);
  return 0;
}

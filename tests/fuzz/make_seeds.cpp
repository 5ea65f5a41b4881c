// Writes the seed corpora of the record and preset targets from the
// plug-ins themselves: each plug-in's programs as records and as preset
// files, and Echorin's records at its older, shorter lengths.
//   make_seeds CORPUS_ROOT   (writes CORPUS_ROOT/<target>/<name>)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "presets/preset_file.h"
#include "shell/record_header.h"

namespace {

using namespace velmora;

void Write(const std::filesystem::path& file, std::uint8_t selector,
           std::span<const std::uint8_t> bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.put(static_cast<char>(selector));
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// Each corpus file is the selector byte and then the payload, the layout the fuzz targets read;
// selector i picks effects[i], because InstanceFor builds its instances in AllEffects order and i
// is below their count, so i modulo that count is i.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds CORPUS_ROOT\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  const auto effects = AllEffects();
  for (std::size_t i = 0; i < effects.size(); ++i) {
    const auto selector = static_cast<std::uint8_t>(i);
    EffectInstance& instance = fuzz::InstanceFor(selector);
    IEffectControl& control = instance.Control();
    const std::string name = effects[i]->descriptor.name;
    // Three programs each keep the corpus small.
    const std::size_t programs = std::min<std::size_t>(control.ProgramCount(), 3);
    for (std::size_t p = 0; p < programs; ++p) {
      // SelectProgram changes the shared instance that InstanceFor keeps, so Saved captures this
      // program's settings, and the instance keeps the last one selected for the shorter records
      // below.
      control.SelectProgram(p);
      const std::vector<std::uint8_t> record = fuzz::Saved(control);
      const std::string file = name + "_program" + std::to_string(p);
      Write(root / "stream_record" / file, selector, record);
      // Text-form plug-ins get encoded bytes, because the preset target decodes them on reading;
      // the others get the record exactly as saved.
      Write(root / "preset_file" / file, selector,
            instance.Plugin().PresetLineEnds() == LineEnds::kText ? EncodePresetBytes(record)
                                                                  : record);
    }
    const auto lengths = effects[i]->descriptor.acceptedRecordLengths;
    std::vector<std::uint8_t> record = fuzz::Saved(control);
    // Every accepted length but the last is cut from the front of the current record and gets a
    // header with that length and the current identifier; for example, lengths {28, 36, 44} write
    // _length28 and _length36.
    for (std::size_t l = 0; l + 1 < lengths.size(); ++l) {
      std::vector<std::uint8_t> older(record.begin(), record.begin() + lengths[l]);
      WriteRecordHeader(older.data(), lengths[l], ReadRecordHeader(record.data()).identifier);
      Write(root / "stream_record" / (name + "_length" + std::to_string(lengths[l])), selector, older);
    }
  }
  return 0;
}

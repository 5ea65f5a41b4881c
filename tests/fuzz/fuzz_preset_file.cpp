// Preset files of both kinds, as the file holds them: the first byte chooses
// the plug-in, whose preset form says whether the text-mode line ends are
// undone (the dialog-page plug-ins) or the record is kept as it is (the
// compressors); the decoded record is then loaded.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "fuzz_support.h"
#include "presets/preset_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  if (size < 1) return 0;
  EffectInstance& instance = fuzz::InstanceFor(data[0]);
  const std::span<const std::uint8_t> file(data + 1, size - 1);

  // Encoding undoes decoding for any file without a lone CR before LF.
  const std::vector<std::uint8_t> decoded = DecodePresetBytes(file);
  fuzz::Require(decoded.size() <= file.size(), "decoding never grows a file");
  fuzz::Require(DecodePresetBytes(EncodePresetBytes(decoded)) == decoded,
                "decoding undoes encoding");

  // Through the file reader, as the renderer and the panels read presets.
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("fuzz_preset_" + std::to_string(getpid()) + ".stp");
  {
    // A fresh file each time: truncating one that holds data makes some
    // file systems flush it to disk on close, a thousand times slower.
    std::filesystem::remove(path);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  std::vector<std::uint8_t> record;
  const LineEnds lineEnds = instance.Plugin().PresetLineEnds();
  fuzz::Require(ReadPresetFile(path, record, lineEnds), "a plain file can be read");
  fuzz::Require(lineEnds == LineEnds::kText ? record == decoded
                                            : std::equal(record.begin(), record.end(),
                                                         file.begin(), file.end()),
                "the reader decodes as the plug-in's form says");
  IEffectControl& control = instance.Control();
  if (control.LoadRecord(record)) fuzz::CheckRoundTrip(control);
  return 0;
}

// Runs the primitives on data given in files, for the numpy cross-checks:
//   nsp_dump fft <order> <flags> <input.f32> <output.f32>
//   nsp_dump noise <seed> <low> <high> <count> <output.f32>
// Data are raw little-endian 32-bit floats. Reports go to stderr.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dsp/nsp.h"

namespace {

void PrintReport(const char* condition) { std::fprintf(stderr, "report: %s\n", condition); }

// Reads the whole file in chunks of 1024 floats. fread drops a trailing partial float, and false
// means only that the file could not be opened.
bool ReadFloats(const char* path, std::vector<float>& values) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  float chunk[1024];
  std::size_t got = 0;
  while ((got = std::fread(chunk, sizeof(float), 1024, file)) > 0) {
    values.insert(values.end(), chunk, chunk + got);
  }
  std::fclose(file);
  return true;
}

bool WriteFloats(const char* path, const std::vector<float>& values) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  // Success needs every value written and fclose to succeed; fclose runs either way.
  const bool ok = std::fwrite(values.data(), sizeof(float), values.size(), file) == values.size();
  return std::fclose(file) == 0 && ok;
}

int Fft(char** argv) {
  const int order = std::atoi(argv[0]);
  const int flags = std::atoi(argv[1]);
  // An order from 0 to 24 gives n from 1 to 16777216.
  if (order < 0 || order > 24) return 2;
  const std::size_t n = std::size_t{1} << order;
  std::vector<float> in;
  if (!ReadFloats(argv[2], in)) return 3;
  const bool inverse = (flags & velmora::NSP_Inv) != 0;
  // The forward transform reads n floats and writes n + 2, and the inverse does the reverse. For
  // order 3, forward reads 8 and writes 10. The exit codes are 3 for unreadable input, 4 for a
  // wrong length and 5 for a failed write.
  if (in.size() != (inverse ? n + 2 : n)) return 4;
  std::vector<float> out(inverse ? n : n + 2);
  velmora::nspsRealFftNip(in.data(), out.data(), order, flags);
  return WriteFloats(argv[3], out) ? 0 : 5;
}

int Noise(char** argv) {
  const float seed = std::strtof(argv[0], nullptr);
  const float low = std::strtof(argv[1], nullptr);
  const float high = std::strtof(argv[2], nullptr);
  // The count is parsed as an unsigned long and then narrowed to 32 bits.
  const auto count = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
  velmora::NspRandUniState state{};
  velmora::nspsRandUniInit(seed, low, high, &state);
  std::vector<float> values(count);
  velmora::nspsbRandUni(&state, values.data(), count);
  return WriteFloats(argv[4], values) ? 0 : 5;
}

}  // namespace

int main(int argc, char** argv) {
  // Routes the library's reports to stderr.
  velmora::SetNspReportHandler(PrintReport);
  const std::string command = argc > 1 ? argv[1] : "";
  // argv + 2 skips the program name and the command, so fft needs exactly four arguments after it
  // and noise five.
  if (command == "fft" && argc == 6) return Fft(argv + 2);
  if (command == "noise" && argc == 7) return Noise(argv + 2);
  std::fprintf(stderr,
               "usage: nsp_dump fft ORDER FLAGS IN OUT | noise SEED LOW HIGH COUNT OUT\n");
  return 2;
}

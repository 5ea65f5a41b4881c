// The renderer's writing thread: every frame reaches the file once and in
// order, however the deliveries and the buffers fall, and a file that
// refuses its frames stops the render with the system's reason, never a
// hang.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "audio_file.h"
#include "write_behind.h"

namespace velmora::cli {
namespace {

std::filesystem::path TemporaryPath(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         ("velmora-write-behind-" + std::to_string(::getpid()) + "-" + name);
}

TEST(WriteBehind, FramesArriveOnceAndInOrderWhateverTheirPieces) {
  const std::filesystem::path path = TemporaryPath("order.wav");
  constexpr int kChannels = 2;
  // Deliveries smaller than, equal to and larger than a buffer, and one of
  // none; buffers of 7 frames, so that most deliveries straddle several,
  // and a last buffer left part full.
  const std::vector<std::size_t> pieces = {1, 6, 7, 0, 13, 64, 3, 21, 100, 5};
  std::vector<float> sent;
  {
    AudioFile file = AudioFile::Create(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, kChannels,
                                       path);
    WriteBehind writer(file, false, kChannels * sizeof(float), 7 * kChannels * sizeof(float));
    for (const std::size_t frames : pieces) {
      std::vector<float> piece(frames * kChannels);
      for (float& v : piece) v = static_cast<float>(sent.size() + (&v - piece.data())) * 0.5f;
      sent.insert(sent.end(), piece.begin(), piece.end());
      ASSERT_TRUE(writer.Write(piece.data(), frames));
    }
    ASSERT_TRUE(writer.Finish());
    EXPECT_TRUE(writer.Finish());  // once finished, it stays so
    file.Close();
  }
  AudioFile back = AudioFile::OpenRead(path);
  std::vector<float> read(sent.size() + kChannels);
  ASSERT_EQ(back.ReadFrames(read.data(), read.size() / kChannels), sent.size() / kChannels);
  read.resize(sent.size());
  EXPECT_EQ(read, sent);
  std::filesystem::remove(path);
}

TEST(WriteBehind, SixteenBitFramesGoAsIntegers) {
  const std::filesystem::path path = TemporaryPath("integers.wav");
  const std::vector<std::int16_t> sent = {-32768, -1, 0, 1, 12345, 32767};
  {
    AudioFile file = AudioFile::Create(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, 1, path);
    WriteBehind writer(file, true, sizeof(std::int16_t), 4 * sizeof(std::int16_t));
    ASSERT_TRUE(writer.Write(sent.data(), sent.size()));
    ASSERT_TRUE(writer.Finish());
    file.Close();
  }
  AudioFile back = AudioFile::OpenRead(path);
  std::vector<std::int16_t> read(sent.size());
  ASSERT_EQ(back.ReadFrames(read.data(), read.size()), sent.size());
  EXPECT_EQ(read, sent);
  std::filesystem::remove(path);
}

TEST(WriteBehind, AFullDeviceStopsTheWritesWithTheSystemsReason) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  AudioFile file = AudioFile::Create("/dev/full", SF_FORMAT_RAW | SF_FORMAT_FLOAT, 44100, 1,
                                     "/dev/full");
  const std::vector<float> block(4096, 0.25f);
  WriteBehind writer(file, false, sizeof(float), block.size() * sizeof(float));
  // The failure shows on a later write, once the thread has met it; the
  // writes never wait for ever on buffers it no longer empties.
  bool refused = false;
  for (int i = 0; i < 1000 && !refused; ++i) refused = !writer.Write(block.data(), block.size());
  EXPECT_FALSE(writer.Finish());
  EXPECT_NE(writer.Error().find("no space left on device"), std::string::npos) << writer.Error();
  EXPECT_FALSE(writer.Write(block.data(), 1));
}

TEST(WriteBehind, AbandonedWithoutFinishingItStopsPromptly) {
  const std::filesystem::path path = TemporaryPath("abandoned.wav");
  {
    AudioFile file = AudioFile::Create(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, path);
    const std::vector<float> block(1000, 0.5f);
    WriteBehind writer(file, false, sizeof(float), 256 * sizeof(float));
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(writer.Write(block.data(), block.size()));
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace velmora::cli

// The save that never leaves half a file under the target's name: what it
// does with new names, existing files, links, devices, FIFOs and folders, and
// that a failed or abandoned save leaves everything as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "shell/file_save.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode, so bytes are compared exactly as stored, with no newline translation. A
// path that cannot be opened gives an empty vector. On a FIFO the read blocks until the writing
// end closes.
std::vector<std::uint8_t> Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets its own empty folder under the system temp directory, named from the test name
// and the process id.
class FileSaveTest : public ::testing::Test {
 protected:
  // The process id keeps two trees (or two helpers) running this test at
  // once out of each other's folder.
  fs::path dir = fs::temp_directory_path() /
                 ("velmora-save-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "-" + std::to_string(::getpid()));
  // Removing first clears anything a crashed earlier run left behind, so Entries starts from zero.
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Counts only the folder's direct children. A count of 1 after a save means only the target
  // exists and no temporary was left beside it.
  std::size_t Entries() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }
};

// The one-byte second save over five bytes must leave exactly {9}: the old file is replaced, not
// overwritten in place with a tail left over.
TEST_F(FileSaveTest, NewAndExistingFilesGetExactlyTheBytesAndNothingIsLeftBeside) {
  const fs::path target = dir / "a.bin";
  // A lone LF and a CR LF pair are both mixed in; kAsIs must pass them through unchanged.
  const std::vector<std::uint8_t> first = {1, 0x0A, 2, 0x0D, 0x0A};
  ASSERT_TRUE(SaveFile(target, first, LineEnds::kAsIs));
  EXPECT_EQ(Contents(target), first);
  const std::vector<std::uint8_t> second = {9};
  ASSERT_TRUE(SaveFile(target, second, LineEnds::kAsIs));
  EXPECT_EQ(Contents(target), second);
  EXPECT_EQ(Entries(), 1u);
}

// Trace: {LF, 'x', CR, LF} becomes {CR, LF, 'x', CR, CR, LF}. A CR goes before every LF, even one
// that already follows a CR, so an existing CR LF turns into CR CR LF.
TEST_F(FileSaveTest, TextModeWritesEveryLineFeedAsCarriageReturnLineFeed) {
  const fs::path target = dir / "t.stp";
  ASSERT_TRUE(SaveFile(target, std::vector<std::uint8_t>{0x0A, 'x', 0x0D, 0x0A}, LineEnds::kText));
  EXPECT_EQ(Contents(target), (std::vector<std::uint8_t>{0x0D, 0x0A, 'x', 0x0D, 0x0D, 0x0A}));
}

TEST_F(FileSaveTest, TheTargetKeepsItsOldBytesUntilTheCommit) {
  const fs::path target = dir / "keep.bin";
  ASSERT_TRUE(SaveFile(target, std::vector<std::uint8_t>{7, 7}, LineEnds::kAsIs));
  {
    FileSave save(target);
    ASSERT_TRUE(save.Ok()) << save.Error();
    // The bytes go to a separate file in the target's own folder, never to the target.
    EXPECT_NE(save.WritePath(), target);
    EXPECT_EQ(save.WritePath().parent_path(), dir);
    ASSERT_TRUE(save.Write(std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(Contents(target), (std::vector<std::uint8_t>{7, 7}));
    // Abandoned: no commit.
  }
  // Leaving the scope without Commit leaves the old bytes, and the count of 1 shows the temporary
  // was removed as well.
  EXPECT_EQ(Contents(target), (std::vector<std::uint8_t>{7, 7}));
  EXPECT_EQ(Entries(), 1u);
}

// Other code may fill the temporary by its path instead of through Write; Commit then moves
// whatever is there into place.
TEST_F(FileSaveTest, AWriterOfItsOwnMayFillTheTemporaryByName) {
  const fs::path target = dir / "sound.wav";
  FileSave save(target);
  ASSERT_TRUE(save.Ok());
  {
    // The inner scope closes the stream before Commit, so "RIFF" is flushed to disk by then.
    std::ofstream out(save.WritePath(), std::ios::binary | std::ios::trunc);
    out << "RIFF";
  }
  ASSERT_TRUE(save.Commit());
  EXPECT_EQ(Contents(target), (std::vector<std::uint8_t>{'R', 'I', 'F', 'F'}));
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(FileSaveTest, AMissingFolderOrADirectoryIsRefusedAndNothingAppears) {
  std::string error;
  // With the parent folders missing, the save fails, fills the error text and creates none of the
  // folders.
  EXPECT_FALSE(SaveFile(dir / "no" / "such" / "x.bin", std::vector<std::uint8_t>{1},
                        LineEnds::kAsIs, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(dir / "no"));

  fs::create_directories(dir / "folder");
  // Naming a directory fails in the constructor. Write and Commit then fail too, and the directory
  // stays empty, so no temporary was made inside it.
  FileSave save(dir / "folder");
  EXPECT_FALSE(save.Ok());
  EXPECT_EQ(save.Error(), "is a directory");
  EXPECT_FALSE(save.Write(std::vector<std::uint8_t>{1}));
  EXPECT_FALSE(save.Commit());
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  EXPECT_TRUE(fs::is_empty(dir / "folder"));
}

// Two saves of one target open at once get different temporary names. The second commit leaves the
// first's temporary where it is.
TEST_F(FileSaveTest, AStaleTemporaryOfTheSameNameIsLeftAloneAndAnotherNameUsed) {
  const fs::path target = dir / "x.bin";
  FileSave first(target);
  ASSERT_TRUE(first.Ok());
  FileSave second(target);
  ASSERT_TRUE(second.Ok());
  EXPECT_NE(first.WritePath(), second.WritePath());
  ASSERT_TRUE(second.Write(std::vector<std::uint8_t>{2}) && second.Commit());
  EXPECT_TRUE(fs::exists(first.WritePath()));
  EXPECT_EQ(Contents(target), std::vector<std::uint8_t>{2});
}

#ifndef _WIN32

TEST_F(FileSaveTest, ALinkIsFollowedAndStaysALink) {
  fs::create_directories(dir / "real");
  const fs::path file = dir / "real" / "preset.stp";
  ASSERT_TRUE(SaveFile(file, std::vector<std::uint8_t>{1}, LineEnds::kAsIs));
  const fs::path link = dir / "link.stp";
  // The link target is relative, so it resolves against the link's folder, dir/real.
  fs::create_symlink(fs::path("real") / "preset.stp", link);

  FileSave save(link);
  ASSERT_TRUE(save.Ok());
  // The temporary is made beside the real file the link points to, not beside the link. The commit
  // then replaces that file while the link itself stays a link.
  EXPECT_EQ(save.WritePath().parent_path(), dir / "real");
  ASSERT_TRUE(save.Write(std::vector<std::uint8_t>{5, 6}) && save.Commit());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Contents(file), (std::vector<std::uint8_t>{5, 6}));
  EXPECT_EQ(Contents(link), (std::vector<std::uint8_t>{5, 6}));
}

TEST_F(FileSaveTest, AnExistingFileKeepsItsPermissionBits) {
  const fs::path target = dir / "mode.bin";
  ASSERT_TRUE(SaveFile(target, std::vector<std::uint8_t>{1}, LineEnds::kAsIs));
  // 0640 is set on the saved file; the second save must carry it over to the replacing file. The
  // 07777 mask also checks the setuid, setgid and sticky bits.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ASSERT_TRUE(SaveFile(target, std::vector<std::uint8_t>{2}, LineEnds::kAsIs));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(FileSaveTest, DevicesAndFifosAreWrittenStraightThrough) {
  FileSave null("/dev/null");
  ASSERT_TRUE(null.Ok()) << null.Error();
  // For a device there is no temporary: Replaces is false and WritePath is the device path itself.
  EXPECT_FALSE(null.Replaces());
  EXPECT_EQ(null.WritePath(), fs::path("/dev/null"));
  ASSERT_TRUE(null.Write(std::vector<std::uint8_t>{1, 2}) && null.Commit());
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  const fs::path fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A reader must be there for a FIFO to open for writing.
  std::vector<std::uint8_t> received;
  {
    // The child writes and the parent reads. Contents in the parent returns once the child's save
    // closes the FIFO.
    const pid_t child = ::fork();
    if (child == 0) {
      FileSave save(fifo);
      const bool ok = save.Ok() && !save.Replaces() &&
                      save.Write(std::vector<std::uint8_t>{'o', 0x0A, 'k'}) && save.Commit();
      ::_exit(ok ? 0 : 1);
    }
    received = Contents(fifo);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // The bytes arrive exactly as written, and the FIFO remains a FIFO and the only entry, so
  // nothing replaced it.
  EXPECT_EQ(received, (std::vector<std::uint8_t>{'o', 0x0A, 'k'}));
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(Entries(), 1u);
}

#endif

}  // namespace
}  // namespace velmora

// The preset library and its dialogs against a real folder and a real
// EffectCore's stream record: listing, preview and Cancel, the overwrite
// question, Quick Load, other plug-ins' files and names that are no names.
#include "presets/preset_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "effects/echorin/echorin_descriptor.h"
#include "effects/echorin/echorin_fields.h"
#include "effects/hallmere/hallmere_descriptor.h"
#include "effects/registry.h"
#include "presets/preset_names.h"
#include "shell/memory_stream.h"
#include "shell/stream_record.h"
#include "test_support.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace echorin;

// The filter's persistent stream as the page reaches it.
class CoreRecord final : public IPersistTarget {
 public:
  // The core is held by reference, so it must outlive this object. The fixture declares core
  // before record, which builds it first and destroys it last.
  explicit CoreRecord(EffectCore& core) : core_(core) {}
  HRESULT SaveRecord(std::vector<std::uint8_t>& record, bool clearDirty) override {
    MemoryStream stream;
    const HRESULT hr = velmora::SaveRecord(core_, stream, clearDirty);
    record = stream.Bytes();
    return hr;
  }
  HRESULT LoadRecord(std::span<const std::uint8_t> record) override {
    MemoryStream stream(record);
    // As in SaveRecord, the qualified name reaches the free function rather than this member. The
    // stream reads straight from the caller's span.
    return velmora::LoadRecord(core_, stream);
  }

 private:
  EffectCore& core_;
};

class RecordingMessages final : public IMessages {
 public:
  std::vector<std::string> shown;
  std::vector<bool> answers;  // for the questions, in order
  void Show(const char* text) override { shown.emplace_back(text); }
  bool AskYesNo(const char* text, const char* caption) override {
    shown.push_back(std::string(caption) + ": " + text);
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
};

// Only the latest list, edit text and close result are kept. closed stays 0 until Close is called,
// so the tests read 0 as "the dialog is still open".
class RecordingDialog final : public IPresetDialogView {
 public:
  std::vector<std::string> names;
  std::string edit;
  int closed = 0;
  void ShowNames(const std::vector<std::string>& n) override { names = n; }
  void SetEditText(const std::string& text) override { edit = text; }
  void Close(int result) override { closed = result; }
};

class Presets : public ::testing::Test {
 protected:
  // Clearing any earlier run's folder gives each test an empty preset folder. Selecting program 0
  // puts the core at its defaults, which the checks of kMix being 0 rely on.
  void SetUp() override {
    fs::remove_all(root);
    fs::create_directories(folderPath);
    core.SelectProgram(0);
  }
  void TearDown() override { fs::remove_all(root); }

  // A preset holding the default program with one field changed.
  void Write(const std::string& file, int field, std::int32_t value) {
    // A separate core is used so the fixture's core stays at its defaults. The bytes are written
    // straight to disk without going through the library, so file names keep exactly the case
    // given.
    EffectCore other{Descriptor(), windows};
    other.SelectProgram(0);
    other.Put(static_cast<std::size_t>(field), value);
    MemoryStream stream;
    ASSERT_EQ(SaveRecord(other, stream, true), S_OK);
    // Binary mode keeps the stream's bytes unchanged on the way to the file.
    std::ofstream(folderPath / file, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.Bytes().data()),
               static_cast<std::streamsize>(stream.Bytes().size()));
  }
  std::int32_t Field(int f) {
    std::int32_t v = 0;
    core.Get(static_cast<std::size_t>(f), &v);
    return v;
  }
  std::uintmax_t Size(const std::string& file) { return fs::file_size(folderPath / file); }

  // A folder per test name keeps tests from seeing each other's files. Members are built in
  // declaration order: root before folderPath, windows before core, core before record, folderPath
  // before folder, folder and messages before library.
  fs::path root = fs::temp_directory_path() /
                  ("velmora-preset-dialogs-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  fs::path folderPath = root / "Presets";
  testing::RecordingWindows windows;
  EffectCore core{Descriptor(), windows};
  CoreRecord record{core};
  DirectoryFolder folder{folderPath};
  RecordingMessages messages;
  PresetLibrary library{folder, messages};
  RecordingDialog dialog;
};

// Refused names include empty ones, either kind of slash, a drive colon and reserved characters.
// So are control characters, a trailing dot or blank, and device names in any case, even with an
// extension. COM0 and CONSOLE pass because they are not device names. 64 characters is the longest
// name allowed.
TEST(PresetNameRules, NamesThatCouldLeaveTheFolderOrChangeAreRefused) {
  for (const char* good :
       {"A", "Long Hall", "slap-back 2", "x.y", "COM0", "CONSOLE", "\xE9t\xE9"}) {
    EXPECT_TRUE(IsValidPresetName(good)) << good;
  }
  for (const char* bad : {"", "..\\x", "../x", "a/b", "C:x", "a<b", "a>b", "a\"b", "a|b", "a?",
                          "a*", "tab\there", "dot.", "blank ", "CON", "nul", "Com1", "LPT9", "LPT9.old",
                          "aux.stp"}) {
    EXPECT_FALSE(IsValidPresetName(bad)) << bad;
  }
  EXPECT_TRUE(IsValidPresetName(std::string(64, 'n')));
  EXPECT_FALSE(IsValidPresetName(std::string(65, 'n')));
  EXPECT_TRUE(SamePresetName("Hall", "hALL"));
  EXPECT_FALSE(SamePresetName("Hall", "Halls"));
}

// Only regular files whose extension is .stp, in any case, are listed, with the extension cut off.
// The folder "d.stp", the file "stp" with no extension, the .wav file and the 65-character name
// are all skipped.
TEST_F(Presets, ListsPlainStpFilesInAnyCase) {
  Write("A.STP", kMix, -10);
  Write("b.stp", kMix, -20);
  Write("c.Stp", kMix, -30);
  fs::create_directories(folderPath / "d.stp");
  std::ofstream(folderPath / "stp") << "x";
  std::ofstream(folderPath / "e.wav") << "x";
  std::ofstream(folderPath / (std::string(65, 'n') + ".stp")) << "x";
  std::vector<std::string> names = library.Names();
  // Sorting is needed because the order of the listing is not asserted.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "c"}));
  EXPECT_TRUE(PresetLibrary(folder, messages).Names().size() == 3);
}

// rememberedLoad fills the edit box, but opening loads nothing. Each typed name that matches a
// listed preset, ignoring case, is loaded at once. Cancel brings back the fields from before Open,
// and it leaves rememberedLoad as it was.
TEST_F(Presets, LoadPreviewsWhatIsTypedAndCancelRestores) {
  Write("b.stp", kMix, -200);
  Write("c.Stp", kMix, -300);
  library.rememberedLoad = "c";
  LoadPresetDialog load(library, record, dialog);
  load.Open();
  EXPECT_EQ(dialog.edit, "c");
  EXPECT_EQ(dialog.names.size(), 2u);
  EXPECT_EQ(Field(kMix), 0);  // opening changes nothing

  load.TextChanged("B");  // matches without case: heard at once
  EXPECT_EQ(Field(kMix), -200);
  load.TextChanged("c");
  EXPECT_EQ(Field(kMix), -300);
  load.TextChanged("d");  // no such preset: nothing happens
  EXPECT_EQ(Field(kMix), -300);
  load.Cancel();
  EXPECT_EQ(Field(kMix), 0);
  EXPECT_EQ(dialog.closed, kPresetCancelled);
  EXPECT_EQ(library.rememberedLoad, "c");
  EXPECT_TRUE(messages.shown.empty());
}

// An unlisted name shows the message and leaves the dialog open. A listed name loads the preset,
// closes the dialog with the result code passed in, and is remembered.
TEST_F(Presets, LoadConfirmsOnlyListedNames) {
  Write("b.stp", kLeftSpin, 10);
  LoadPresetDialog load(library, record, dialog);
  load.Open();
  load.Confirm("nothing", kPresetConfirmed);
  EXPECT_EQ(messages.shown, (std::vector<std::string>{"Preset do not exist"}));
  EXPECT_EQ(dialog.closed, 0);
  load.Confirm("b", kPresetDoubleClicked);
  EXPECT_EQ(dialog.closed, kPresetDoubleClicked);
  EXPECT_EQ(Field(kLeftSpin), 10);
  EXPECT_EQ(library.rememberedLoad, "b");
}

// Answering No leaves the old file's bytes and size as they were. Answering Yes saves and
// remembers the spelling as listed ("keep"), not as typed ("KEEP"). The later load brings back
// -450, which shows the new bytes were written.
TEST_F(Presets, SaveAsksBeforeReplacingAndNoKeepsTheOldFile) {
  Write("keep.stp", kMix, -100);
  const auto before = fs::file_size(folderPath / "keep.stp");
  std::vector<std::uint8_t> old;
  ASSERT_TRUE(folder.ReadRecord("keep.stp", old));
  core.Put(kMix, -450);
  SavePresetDialog save(library, record, dialog);
  save.Open();
  messages.answers = {false};
  save.Confirm("KEEP", kPresetConfirmed);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0],
            "Warning: Preset already exists\nDo you want to overwrite your settings?");
  EXPECT_EQ(dialog.closed, 0);
  std::vector<std::uint8_t> now;
  ASSERT_TRUE(folder.ReadRecord("keep.stp", now));
  EXPECT_EQ(now, old);
  EXPECT_EQ(fs::file_size(folderPath / "keep.stp"), before);

  messages.answers = {true};
  save.Confirm("KEEP", kPresetConfirmed);
  EXPECT_EQ(dialog.closed, kPresetConfirmed);
  EXPECT_EQ(library.rememberedSave, "keep");  // the listed spelling
  EXPECT_FALSE(core.IsDirty());               // saved with the dirty flag cleared
  core.Put(kMix, 0);
  ASSERT_TRUE(library.Load(record, "keep", true));
  EXPECT_EQ(Field(kMix), -450);
}

TEST_F(Presets, ARecordWithALineFeedByteGrowsByOneAndLoadsBack) {
  core.Put(kLeftSpin, 10);
  SavePresetDialog save(library, record, dialog);
  save.Open();
  save.Confirm("lf", kPresetConfirmed);
  EXPECT_EQ(Size("lf.stp"), 77u);
  core.Put(kLeftSpin, 30);
  ASSERT_TRUE(library.Load(record, "lf", true));
  EXPECT_EQ(Field(kLeftSpin), 10);
}

// Command 21000 with one preset decodes to Quick Load of index 0. 21001 lies past the count, so it
// decodes to nothing. 20000 and 20001 open the load and save dialogs even with no presets.
TEST_F(Presets, QuickLoadListsPresetsAndIsGreyWithoutThem) {
  EXPECT_TRUE(library.Names().empty());
  Write("one.stp", kGain, 50);
  const std::vector<std::string> names = library.Names();
  ASSERT_EQ(names.size(), 1u);
  const PresetCommand quick = DecodePresetCommand(21000, names.size());
  EXPECT_EQ(quick.kind, PresetCommandKind::kQuickLoad);
  ASSERT_TRUE(library.Load(record, names[quick.index], true));
  EXPECT_EQ(Field(kGain), 50);
  EXPECT_EQ(DecodePresetCommand(21001, 1).kind, PresetCommandKind::kNone);
  EXPECT_EQ(DecodePresetCommand(20000, 0).kind, PresetCommandKind::kLoadDialog);
  EXPECT_EQ(DecodePresetCommand(20001, 0).kind, PresetCommandKind::kSaveDialog);
}

// The listing goes by file name alone, so another plug-in's record is listed. Load refuses it and
// leaves every field unchanged. A missing file gives a different message. With the last argument
// false, a failing load adds no message, so the count stays at 2.
TEST_F(Presets, AnotherPlugInsPresetIsListedButRefused) {
  testing::RecordingWindows hallmereWindows;
  EffectCore hallmere{hallmere::Descriptor(), hallmereWindows};
  hallmere.SelectProgram(0);
  MemoryStream stream;
  ASSERT_EQ(SaveRecord(hallmere, stream, true), S_OK);
  ASSERT_TRUE(folder.WriteRecord("Plate.stp", stream.Bytes()));
  ASSERT_EQ(library.Names(), (std::vector<std::string>{"Plate"}));
  std::int32_t before[kFieldCount];
  core.GetParameters(before);
  EXPECT_FALSE(library.Load(record, "Plate", true));
  EXPECT_EQ(messages.shown, (std::vector<std::string>{"Invalid Preset"}));
  std::int32_t after[kFieldCount];
  core.GetParameters(after);
  EXPECT_TRUE(std::equal(before, before + kFieldCount, after));
  // A file that cannot be read is a different message.
  EXPECT_FALSE(library.Load(record, "gone", true));
  EXPECT_EQ(messages.shown.back(), "Error opening file");
  EXPECT_FALSE(library.Load(record, "gone", false));
  EXPECT_EQ(messages.shown.size(), 2u);
}

// Delete matches without case, removes the file at once and refills the list. The edit box keeps
// the remembered save name. A folder named like a preset is never removed.
TEST_F(Presets, DeleteRemovesAtOnceAndRefills) {
  Write("a.stp", kMix, -1);
  Write("b.stp", kMix, -2);
  library.rememberedSave = "start";
  SavePresetDialog save(library, record, dialog);
  save.Open();
  save.Delete("A");
  EXPECT_FALSE(fs::exists(folderPath / "a.stp"));
  EXPECT_EQ(dialog.names, (std::vector<std::string>{"b"}));
  EXPECT_EQ(dialog.edit, "start");
  fs::create_directories(folderPath / "dir.stp");
  save.Delete("dir");  // never a folder
  EXPECT_TRUE(fs::is_directory(folderPath / "dir.stp"));
}

// Saving makes the missing folder first. The default program's record is 76 bytes on disk.
TEST_F(Presets, SavingCreatesAMissingFolder) {
  fs::remove_all(folderPath);
  SavePresetDialog save(library, record, dialog);
  save.Open();
  EXPECT_TRUE(dialog.names.empty());
  save.Confirm("first", kPresetConfirmed);
  EXPECT_EQ(dialog.closed, kPresetConfirmed);
  EXPECT_EQ(Size("first.stp"), 76u);
  EXPECT_TRUE(messages.shown.empty());
}

// A file in the folder's place makes the save fail. The dialog stays open and nothing is
// remembered.
TEST_F(Presets, AFailedSaveSaysSoAndKeepsTheDialogOpen) {
  // A folder that cannot be made: its place is taken by a file.
  fs::remove_all(folderPath);
  std::ofstream(folderPath) << "not a folder";
  SavePresetDialog save(library, record, dialog);
  save.Open();
  save.Confirm("lost", kPresetConfirmed);
  EXPECT_EQ(messages.shown, (std::vector<std::string>{"Preset could not be saved"}));
  EXPECT_EQ(dialog.closed, 0);
  EXPECT_TRUE(library.rememberedSave.empty());
}

// Names with a path part are never treated as listed. Each of the four calls shows the "does not
// exist" message, and the file outside the folder survives.
TEST_F(Presets, TypedNamesNeverReachOutsideTheFolder) {
  std::ofstream(root / "x.stp") << "outside";
  LoadPresetDialog load(library, record, dialog);
  load.Open();
  load.Confirm("..\\x", kPresetConfirmed);
  load.Confirm("../x", kPresetConfirmed);
  load.Delete("../x");
  load.Delete("..\\x");
  EXPECT_TRUE(fs::exists(root / "x.stp"));
  EXPECT_EQ(messages.shown, (std::vector<std::string>(4, "Preset do not exist")));
  EXPECT_EQ(dialog.closed, 0);

  messages.shown.clear();
  SavePresetDialog save(library, record, dialog);
  // The save dialog checks the name before writing anything. Three invalid names leave the folder
  // empty, and a 64-character name is then accepted and saved.
  save.Open();
  save.Confirm("../x", kPresetConfirmed);
  save.Confirm(std::string(65, 'n'), kPresetConfirmed);
  save.Confirm("", kPresetConfirmed);
  EXPECT_EQ(messages.shown, (std::vector<std::string>(3, "Preset name is not valid")));
  EXPECT_EQ(dialog.closed, 0);
  EXPECT_TRUE(library.Names().empty());
  save.Confirm(std::string(64, 'n'), kPresetConfirmed);
  EXPECT_EQ(dialog.closed, kPresetConfirmed);
  EXPECT_EQ(library.Names(), (std::vector<std::string>{std::string(64, 'n')}));
}

}  // namespace
}  // namespace velmora

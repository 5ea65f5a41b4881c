// The compressor presets: which files are listed, the menu, and the Load and
// Save dialogs against real engines and a folder held in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/preset_dialogs.h"
#include "editor/preset_library.h"
#include "editor/preset_names.h"
#include "effects/orvane/mastering_engine.h"
#include "effects/tavelin/compressor_engine.h"
#include "effects/tavelin/tavelin_fields.h"

namespace velmora::editor {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Keeps preset files as name and byte pairs in insertion order, plus names that list as
// subfolders. Tests fill files and folders directly, then inspect files through Find and check
// which names were passed to Remove.
class MemoryFolder final : public IPresetFolder {
 public:
  // Files come first and folders after, each group in insertion order, so the listing order a test
  // expects follows the order it assigned files. Folder entries carry the directory flag set to
  // true.
  std::vector<FolderEntry> List() override {
    std::vector<FolderEntry> entries;
    for (const auto& [name, bytes] : files) entries.push_back({name, false});
    for (const std::string& name : folders) entries.push_back({name, true});
    return entries;
  }
  // The whole byte vector is copied out. An unknown name returns false and leaves bytes as they
  // were.
  bool Read(std::string_view name, Bytes& bytes) override {
    const auto* file = Find(name);
    if (file == nullptr) return false;
    bytes = file->second;
    return true;
  }
  bool Exists(std::string_view name) override { return Find(name) != nullptr; }
  // With failWrites set this returns before touching anything, so a test can check that the old
  // bytes survive. Otherwise an existing name is overwritten in place and keeps its listing
  // position, and a new name is appended.
  bool Write(std::string_view name, std::span<const std::uint8_t> bytes) override {
    if (failWrites) return false;
    if (auto* file = Find(name))
      file->second.assign(bytes.begin(), bytes.end());
    else
      files.emplace_back(std::string(name), Bytes(bytes.begin(), bytes.end()));
    return true;
  }
  // Every requested name is logged, even one that matches nothing. The result is true only if at
  // least one entry was erased.
  bool Remove(std::string_view name) override {
    removed.emplace_back(name);
    const auto before = files.size();
    std::erase_if(files, [&](const auto& f) { return f.first == name; });
    return files.size() != before;
  }
  // Names match exactly, with case, and the first match wins. The returned pointer goes stale
  // after any later change to files.
  std::pair<std::string, Bytes>* Find(std::string_view name) {
    for (auto& file : files)
      if (file.first == name) return &file;
    return nullptr;
  }

  std::vector<std::pair<std::string, Bytes>> files;
  std::vector<std::string> folders;
  // Holds the names passed to Remove, with the extension as the caller gave it.
  std::vector<std::string> removed;
  bool failWrites = false;
};

// Records everything a dialog shows or asks so tests can assert on it. AskYesNo replies with
// whatever answer holds at the time.
class RecordingView final : public IPresetDialogView {
 public:
  void ShowList(const std::vector<std::string>& names) override { list = names; }
  void SetEditText(std::string_view text) override { edit = text; }
  void Message(std::string_view text) override { messages.emplace_back(text); }
  // Each question is stored as "caption: text", which is the form the overwrite test compares
  // against.
  bool AskYesNo(std::string_view text, std::string_view caption) override {
    questions.push_back(std::string(caption) + ": " + std::string(text));
    return answer;
  }
  void Close(std::int32_t result) override { closed = result; }

  std::vector<std::string> list;
  std::string edit;
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  bool answer = false;
  // Starts at 0 and holds the last result passed to Close.
  std::int32_t closed = 0;
};

// Sizes a buffer to StreamSize and fills it with Save. A failed Save is reported as a test
// failure, but the buffer is still returned.
template <typename Engine>
Bytes RecordOf(Engine& engine) {
  Bytes record(static_cast<std::size_t>(engine.StreamSize()));
  EXPECT_TRUE(engine.Save(record));
  return record;
}

// Builds a record from a fresh compressor engine that differs from the defaults only in ratio, so
// a load can be detected through Ratio().
Bytes TavelinWith(std::int32_t ratio) {
  tavelin::CompressorEngine engine;
  engine.SetValue(tavelin::kRatio, ratio);
  return RecordOf(engine);
}

// Each test gets one compressor engine, reached through the record adapter that presets load into
// and save from, along with a fresh folder, view and memory.
class Presets : public ::testing::Test {
 protected:
  tavelin::CompressorEngine engine;
  // Declared after engine so that it is built from an engine that already exists; reordering these
  // members would break that.
  EngineRecordOf<tavelin::CompressorEngine> record{engine};
  MemoryFolder folder;
  RecordingView view;
  PresetMemory memory;

  std::int32_t Ratio() { return engine.GetValue(tavelin::kRatio); }
};

// Extension matching ignores case and only the last dot counts. Directories and empty base names
// are refused. Base names of up to 64 characters are accepted and 65 are refused.
TEST(PresetNames, FilesEndingInStpInAnyCaseArePresets) {
  EXPECT_EQ(PresetNameOf({"a.STP", false}), "a");
  EXPECT_EQ(PresetNameOf({"b.stp", false}), "b");
  EXPECT_EQ(PresetNameOf({"c.sTp", false}), "c");
  EXPECT_EQ(PresetNameOf({"two.dots.stp", false}), "two.dots");
  EXPECT_FALSE(PresetNameOf({"d.stp", true}));  // a directory
  EXPECT_FALSE(PresetNameOf({"stp", false}));
  EXPECT_FALSE(PresetNameOf({".stp", false}));  // no name to type back
  EXPECT_FALSE(PresetNameOf({"e.stpx", false}));
  EXPECT_FALSE(PresetNameOf({"f.st", false}));
  EXPECT_EQ(PresetNameOf({std::string(64, 'g') + ".stp", false}), std::string(64, 'g'));
  EXPECT_FALSE(PresetNameOf({std::string(65, 'g') + ".stp", false}));
}

// A file is listed only if it names a preset and holds a whole record of this engine. The Orvane
// record, the altered one, the one a byte short, the .txt file and the Old.stp folder are all
// dropped, and the rest keep the folder's order.
TEST_F(Presets, ListingOffersOnlyTheEnginesOwnWholeRecords) {
  orvane::MasteringEngine other;
  Bytes damaged = TavelinWith(700);
  damaged[10] ^= 0xFF;  // the identifier no longer matches
  Bytes cut = TavelinWith(700);
  cut.pop_back();
  folder.files = {{"Loud.stp", TavelinWith(2000)},  {"Master.stp", RecordOf(other)},
                  {"Broken.stp", damaged},          {"Short.stp", cut},
                  {"notes.txt", TavelinWith(2000)}, {"a.STP", TavelinWith(300)},
                  {"b.stp", TavelinWith(400)}};
  folder.folders = {"Old.stp"};
  EXPECT_EQ(ListPresets(folder, record), (std::vector<std::string>{"Loud", "a", "b"}));

  // The Orvane record is Orvane's own, and only Orvane's.
  EngineRecordOf<orvane::MasteringEngine> orvaneRecord{other};
  // The same folder seen through the Orvane engine yields only its own record.
  EXPECT_EQ(ListPresets(folder, orvaneRecord), (std::vector<std::string>{"Master"}));
}

// An empty folder greys quick load, and its first command does nothing. Here 20000 opens Load and
// 20001 opens Save. Quick-load index 1 becomes 21001 and picks Hard, the second listed preset,
// while 21002 lies past the two presets.
TEST_F(Presets, QuickLoadItemsAndCommands) {
  const PresetMenuModel empty(folder, record);
  EXPECT_TRUE(empty.QuickLoadGreyed());
  EXPECT_EQ(empty.Interpret(kQuickLoadFirstCommand).kind, MenuChoice::kNothing);

  folder.files = {{"Soft.stp", TavelinWith(150)}, {"Hard.stp", TavelinWith(2500)}};
  const PresetMenuModel menu(folder, record);
  EXPECT_FALSE(menu.QuickLoadGreyed());
  EXPECT_EQ(PresetMenuModel::QuickLoadCommand(1), 21001);
  EXPECT_EQ(menu.Interpret(20000).kind, MenuChoice::kLoadDialog);
  EXPECT_EQ(menu.Interpret(20001).kind, MenuChoice::kSaveDialog);
  const MenuChoice chosen = menu.Interpret(21001);
  ASSERT_EQ(chosen.kind, MenuChoice::kQuickLoad);
  EXPECT_EQ(chosen.name, "Hard");
  EXPECT_EQ(menu.Interpret(21002).kind, MenuChoice::kNothing);
  EXPECT_EQ(menu.Interpret(0).kind, MenuChoice::kNothing);

  EXPECT_TRUE(LoadPreset(folder, record, chosen.name));
  EXPECT_EQ(Ratio(), 2500);
  // A file gone since the menu opened changes nothing and says nothing.
  folder.files.clear();
  EXPECT_FALSE(LoadPreset(folder, record, "Hard"));
  EXPECT_EQ(Ratio(), 2500);
}

// Opening fills the list and puts the last loaded name in the edit box. A partial name leaves the
// engine alone. Cancel restores the ratio of 800 the engine had at opening, though that matched no
// preset, and leaves memory.loaded as it was.
TEST_F(Presets, LoadDialogPreviewsAndCancelRestores) {
  folder.files = {{"Soft.stp", TavelinWith(150)}, {"Hard.stp", TavelinWith(2500)}};
  memory.loaded = "Soft";
  engine.SetValue(tavelin::kRatio, 800);
  LoadDialogModel dialog(folder, record, view, memory);
  EXPECT_EQ(view.list, (std::vector<std::string>{"Soft", "Hard"}));
  EXPECT_EQ(view.edit, "Soft");

  dialog.EditChanged("Har");
  EXPECT_EQ(Ratio(), 800);
  dialog.EditChanged("hard");  // heard at once
  EXPECT_EQ(Ratio(), 2500);
  dialog.Cancel();
  EXPECT_EQ(Ratio(), 800);
  EXPECT_TRUE(dialog.Closed());
  EXPECT_EQ(view.closed, kDialogCancelled);
  EXPECT_EQ(memory.loaded, "Soft");
  EXPECT_TRUE(view.messages.empty());
}

// An unknown name, a path-like name and an empty name each show the missing-preset text and keep
// the dialog open. "HARD" matches Hard with case ignored, and memory takes the listed spelling
// "Hard".
TEST_F(Presets, LoadDialogConfirmsOnlyAListedName) {
  folder.files = {{"Hard.stp", TavelinWith(2500)}};
  LoadDialogModel dialog(folder, record, view, memory);
  for (const char* name : {"Nothing", "..\\Hard", ""}) {
    dialog.Confirm(name);
    EXPECT_FALSE(dialog.Closed());
  }
  EXPECT_EQ(view.messages, std::vector<std::string>(3, std::string(kPresetMissingText)));
  dialog.Confirm("HARD");
  EXPECT_TRUE(dialog.Closed());
  EXPECT_EQ(view.closed, kDialogConfirmed);
  EXPECT_EQ(Ratio(), 2500);
  EXPECT_EQ(memory.loaded, "Hard");
}

// Delete appends .stp, removes the file, refills the list and resets the edit box from
// memory.saved, replacing "typed".
TEST_F(Presets, DeleteRemovesTheFileAndRefillsTheList) {
  folder.files = {{"Soft.stp", TavelinWith(150)}, {"Hard.stp", TavelinWith(2500)}};
  memory.saved = "Soft";
  SaveDialogModel dialog(folder, record, view, memory);
  view.edit = "typed";
  dialog.Delete("Hard");
  EXPECT_EQ(folder.removed, (std::vector<std::string>{"Hard.stp"}));
  EXPECT_EQ(view.list, (std::vector<std::string>{"Soft"}));
  EXPECT_EQ(view.edit, "Soft");
  // Each path-like name gets a message, and no further Remove is called, so removed stays at one
  // entry.
  dialog.Delete("..\\Soft");  // never a path
  dialog.Delete("C:Soft");
  EXPECT_EQ(folder.removed.size(), 1u);
  EXPECT_EQ(view.messages.size(), 2u);
  EXPECT_FALSE(dialog.Closed());
}

TEST_F(Presets, SavingWritesExactlyTheRecord) {
  engine.SetValue(tavelin::kRatio, 266);  // 0x010A: a line-feed byte in the record
  SaveDialogModel dialog(folder, record, view, memory);
  dialog.Confirm("Line feed");
  ASSERT_TRUE(dialog.Closed());
  EXPECT_EQ(view.closed, kDialogConfirmed);
  EXPECT_EQ(memory.saved, "Line feed");
  ASSERT_NE(folder.Find("Line feed.stp"), nullptr);
  const Bytes& stored = folder.Find("Line feed.stp")->second;
  // The stored record must match exactly 68 bytes, so nothing was added around the 0x0A byte.
  // Loading it back below then restores 266.
  EXPECT_EQ(stored.size(), 68u);
  EXPECT_EQ(stored, RecordOf(engine));
  EXPECT_NE(std::find(stored.begin(), stored.end(), 0x0A), stored.end());

  engine.SetValue(tavelin::kRatio, 100);
  EXPECT_TRUE(LoadPreset(folder, record, "Line feed"));
  EXPECT_EQ(Ratio(), 266);
}

// Answering no closes the dialog without writing, yet memory.saved still becomes Soft. A second
// dialog answered yes replaces the file with the current record, which has a ratio of 2900.
TEST_F(Presets, AnExistingNameAsksAndNoKeepsTheOldFile) {
  const Bytes old = TavelinWith(150);
  folder.files = {{"Soft.stp", old}};
  engine.SetValue(tavelin::kRatio, 2900);
  {
    SaveDialogModel dialog(folder, record, view, memory);
    view.answer = false;
    dialog.Confirm("Soft");
    ASSERT_EQ(view.questions.size(), 1u);
    EXPECT_EQ(view.questions[0], std::string("Warning: ") + std::string(kOverwriteText));
    EXPECT_TRUE(dialog.Closed());
    EXPECT_EQ(folder.Find("Soft.stp")->second, old);
    EXPECT_EQ(memory.saved, "Soft");
  }
  SaveDialogModel again(folder, record, view, memory);
  view.answer = true;
  again.Confirm("Soft");
  EXPECT_EQ(folder.Find("Soft.stp")->second, RecordOf(engine));
}

// Six names are refused: empty, a relative path, a slash, a drive prefix, a question mark and 65
// characters. Each one gets the invalid-name text and nothing is written.
TEST_F(Presets, RefusedNamesAndFailedWritesAreReported) {
  const Bytes old = TavelinWith(150);
  folder.files = {{"Soft.stp", old}};
  SaveDialogModel dialog(folder, record, view, memory);
  const std::string tooLong(65, 'n');
  for (const char* name : {"", "..\\..\\evil", "a/b", "D:x", "x?", tooLong.c_str()}) {
    dialog.Confirm(name);
    EXPECT_FALSE(dialog.Closed()) << name;
  }
  EXPECT_EQ(view.messages, std::vector<std::string>(6, std::string(kInvalidNameText)));
  EXPECT_EQ(folder.files.size(), 1u);

  view.messages.clear();
  // After a yes to overwrite, a failing write shows the save-failed text, keeps the dialog open,
  // leaves the old bytes and leaves memory.saved empty. Cancel still closes the dialog afterwards.
  folder.failWrites = true;
  view.answer = true;
  engine.SetValue(tavelin::kRatio, 2900);
  dialog.Confirm("Soft");
  EXPECT_EQ(view.messages, (std::vector<std::string>{std::string(kSaveFailedText)}));
  EXPECT_FALSE(dialog.Closed());
  EXPECT_EQ(folder.Find("Soft.stp")->second, old);
  EXPECT_EQ(memory.saved, "");
  dialog.Cancel();
  EXPECT_EQ(view.closed, kDialogCancelled);
}

}  // namespace
}  // namespace velmora::editor

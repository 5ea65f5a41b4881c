// Tavelin's preset menu and dialogs in real windows against a real folder
// beside a copy of the module, chosen and typed into as a person does, with
// the mends: a save goes through a temporary file, makes the folder, says
// when it fails, and takes no typed name as a path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "editor/preset_dialogs.h"
#include "effects/orvane/win/orvane_ids.h"
#include "effects/tavelin/compressor_engine.h"
#include "effects/tavelin/tavelin_fields.h"
#include "gui_input.h"
#include "preset_menu.h"
#include "tavelin_page_fixture.h"
#include "windows_seen.h"

namespace velmora::wine_test {
namespace {

namespace gui = editor_gui;
using namespace tavelin;
using Bytes = std::vector<std::uint8_t>;

// Starts from a new engine's defaults, changes one parameter, and serializes the result into
// exactly StreamSize bytes; the tests use it to plant preset files.
Bytes RecordWith(int id, int value) {
  CompressorEngine engine;
  engine.SetValue(id, value);
  Bytes record(static_cast<std::size_t>(engine.StreamSize()));
  engine.Save(record);
  return record;
}

// GetFileAttributesW succeeds for folders as well as files, so this is also true for a directory.
bool FileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class TavelinPresets : public ::testing::Test {
 protected:
  void SetUp() override {
    // The page member is built before SetUp runs, and removing the folder makes every test start
    // with no presets.
    RemovePresetFolder();
    ASSERT_TRUE(page.Ok()) << page.Error();
  }
  void TearDown() override {
    // Nothing may stay open for the next test.
    if (!gui::MenuWindows().empty()) gui::Key(VK_ESCAPE);
    page.Close();
    RemovePresetFolder();
  }

  HWND OpenMenu() { return OpenPresetMenu(page); }
  HWND OpenDialog(int item) { return OpenPresetDialog(page, item); }
  static void TypeName(HWND dialog, const std::string& name) { TypePresetName(dialog, name); }
  void QuickLoad(const std::string& name) {
    EXPECT_TRUE(QuickLoadPreset(page, name)) << name << " is not in the Quick Load menu";
  }
  // Saves the current settings under name through the Save dialog.
  void SaveAs(const std::string& name) {
    HWND dialog = OpenDialog(kSaveItem);
    // An ASSERT in a void helper returns only from the helper, not from the test.
    ASSERT_NE(dialog, nullptr);
    TypeName(dialog, name);
    gui::Key(VK_RETURN);
    // The Save dialog closing is taken as the sign that the save was accepted.
    ASSERT_TRUE(gui::WaitUntilGone(dialog));
  }
  int Value(int id) { return page.Value(id); }
  // This goes straight to the parameter interface, not through the page's controls.
  void Set(int id, int value) { page.Parameters()->SetValue(id, value); }

  gui::UiThread ui;
  TavelinPageSession page{ui};
};

TEST_F(TavelinPresets, TheMenuHasItsItemsAndNoQuickLoadWithoutPresets) {
  HWND menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  const HMENU items = gui::MenuOf(menu);
  EXPECT_EQ(GetMenuItemCount(items), 3);
  EXPECT_EQ(gui::MenuItemText(items, kLoadItem), "&Load Preset");
  EXPECT_EQ(gui::MenuItemText(items, kSaveItem), "&Save Preset");
  EXPECT_EQ(gui::MenuItemText(items, kQuickLoadItem), "&Quick Load");
  EXPECT_EQ(GetMenuItemID(items, kLoadItem), 20000u);
  EXPECT_EQ(GetMenuItemID(items, kSaveItem), 20001u);
  // Quick Load is greyed because SetUp removed the preset folder, leaving no presets to list.
  EXPECT_TRUE(gui::MenuItemGreyed(items, kQuickLoadItem));
  gui::Key(VK_ESCAPE);
  ASSERT_TRUE(gui::PumpUntil([] { return gui::MenuWindows().empty(); }));
  // The handle is checked after dismissal to show the page destroys the menu rather than keeping
  // it.
  EXPECT_FALSE(IsMenu(items)) << "the menu is destroyed after use";
}

TEST_F(TavelinPresets, SaveMakesTheFolderAndWritesTheRecordQuickLoadBringsItBack) {
  // 266 is 0x010A: the record holds a line-feed byte, which stays one byte.
  Set(kRatio, 266);
  const Bytes saved = page.Record();
  HWND dialog = OpenDialog(kSaveItem);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(gui::TextOf(dialog), "Save Preset As");
  EXPECT_EQ(gui::TextOf(GetDlgItem(dialog, editor::kPresetSaveAsLabel)), "Save as:");
  TypeName(dialog, "slow");
  gui::Key(VK_RETURN);
  ASSERT_TRUE(gui::WaitUntilGone(dialog));
  // The file must equal the record byte for byte, so the line-feed byte was written without any
  // text translation.
  EXPECT_EQ(FileBytes(PresetFile("slow")), saved);
  EXPECT_EQ(saved.size(), 68u);
  // This confirms the record really contains a 0x0A byte, so the byte-for-byte check above
  // actually covers it.
  EXPECT_NE(std::find(saved.begin(), saved.end(), 0x0A), saved.end());

  Set(kRatio, 2000);
  QuickLoad("slow");
  EXPECT_EQ(Value(kRatio), 266);
  // After Quick Load the whole record matches, not only the ratio.
  EXPECT_EQ(page.Record(), saved);
  // The Save dialog starts with the name last saved.
  dialog = OpenDialog(kSaveItem);
  ASSERT_NE(dialog, nullptr);
  // The name field is filled in with the last saved name.
  EXPECT_EQ(gui::TextOf(GetDlgItem(dialog, editor::kPresetListControl)), "slow");
  gui::Key(VK_ESCAPE);
  EXPECT_TRUE(gui::WaitUntilGone(dialog));
}

TEST_F(TavelinPresets, OverwritingAsksFirstAndNoKeepsTheOldFile) {
  // The folder is made by hand here because the preset file is planted directly, without going
  // through Save.
  CreateDirectoryW(PresetFolder().c_str(), nullptr);
  const Bytes old = RecordWith(kRatio, 1000);
  ASSERT_TRUE(PutFile(PresetFile("keep"), old));
  Set(kRatio, 2500);

  HWND dialog = OpenDialog(kSaveItem);
  ASSERT_NE(dialog, nullptr);
  TypeName(dialog, "keep");
  gui::Key(VK_RETURN);
  gui::MessageBoxSeen ask = gui::WaitForMessageBox();
  ASSERT_NE(ask.window, nullptr);
  EXPECT_EQ(ask.caption, "Warning");
  EXPECT_EQ(ask.text, std::string(editor::kOverwriteText));
  // No closes both the message box and the dialog, and the file keeps its old bytes.
  gui::ClickControl(ask.window, IDNO);
  EXPECT_TRUE(gui::WaitUntilGone(dialog)) << "No closes the dialog too";
  EXPECT_EQ(FileBytes(PresetFile("keep")), old);

  dialog = OpenDialog(kSaveItem);
  ASSERT_NE(dialog, nullptr);
  TypeName(dialog, "keep");
  gui::Key(VK_RETURN);
  ask = gui::WaitForMessageBox();
  ASSERT_NE(ask.window, nullptr);
  gui::ClickControl(ask.window, IDYES);
  EXPECT_TRUE(gui::WaitUntilGone(dialog));
  // Yes writes the current record, with ratio 2500, over the planted one.
  EXPECT_EQ(FileBytes(PresetFile("keep")), page.Record());
}

TEST_F(TavelinPresets, SaveRefusesNamesThatAreNoFileNamesAndSaysWhenItCannotWrite) {
  HWND dialog = OpenDialog(kSaveItem);
  ASSERT_NE(dialog, nullptr);
  // These names hold a parent path, a slash, a drive colon and a wildcard; each must be refused
  // while the dialog stays open.
  for (const char* name : {"..\\up", "a/b", "c:d", "x?y"}) {
    TypeName(dialog, name);
    gui::Key(VK_RETURN);
    const gui::MessageBoxSeen refused = gui::WaitForMessageBox();
    ASSERT_NE(refused.window, nullptr) << name;
    EXPECT_EQ(refused.text, std::string(editor::kInvalidNameText)) << name;
    gui::Key(VK_RETURN);
    ASSERT_TRUE(gui::WaitUntilGone(refused.window));
    EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog stays for another name";
  }
  EXPECT_FALSE(FileExists(Tavelin().folder + L"up.stp"));
  // Refused names do not even create the preset folder.
  EXPECT_FALSE(FileExists(PresetFolder()));

  // A file where the folder should be: the save fails, and says so.
  const std::wstring blocker = PresetFolder().substr(0, PresetFolder().size() - 1);
  ASSERT_TRUE(PutFile(blocker, {1, 2, 3}));
  TypeName(dialog, "fine");
  gui::Key(VK_RETURN);
  const gui::MessageBoxSeen failed = gui::WaitForMessageBox();
  ASSERT_NE(failed.window, nullptr);
  EXPECT_EQ(failed.text, std::string(editor::kSaveFailedText));
  gui::Key(VK_RETURN);
  ASSERT_TRUE(gui::WaitUntilGone(failed.window));
  // The failed save leaves the blocking file's three bytes as they were.
  EXPECT_EQ(FileBytes(blocker), (Bytes{1, 2, 3}));
  gui::Key(VK_ESCAPE);
  EXPECT_TRUE(gui::WaitUntilGone(dialog));
  DeleteFileW(blocker.c_str());
}

TEST_F(TavelinPresets, LoadListsOnlyTavelinsPresetsPreviewsAndCancelRestores) {
  CreateDirectoryW(PresetFolder().c_str(), nullptr);
  ASSERT_TRUE(PutFile(PresetFile("bright"), RecordWith(kRatio, 2000)));
  ASSERT_TRUE(PutFile(PresetFolder() + L"a.STP", RecordWith(kThreshold, -1250)));
  ASSERT_TRUE(PutFile(PresetFolder() + L"b.stp", RecordWith(kKnee, 1)));
  // An Orvane record, a damaged file, a folder and another extension.
  Bytes orvane(56, 0);
  // A 56-byte record whose first byte is 56, with Orvane's interface id in bytes 4 to 19, so it
  // belongs to another effect.
  orvane[0] = 56;
  std::memcpy(&orvane[4], &IID_IOrvaneParameters, 16);
  ASSERT_TRUE(PutFile(PresetFile("orvane"), orvane));
  Bytes damaged = RecordWith(kRatio, 900);
  // Removing one byte makes this record shorter than a whole Tavelin record.
  damaged.pop_back();
  ASSERT_TRUE(PutFile(PresetFile("short"), damaged));
  CreateDirectoryW((PresetFolder() + L"folder.stp").c_str(), nullptr);
  ASSERT_TRUE(PutFile(PresetFolder() + L"notes.txt", RecordWith(kRatio, 900)));

  HWND dialog = OpenDialog(kLoadItem);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(gui::TextOf(dialog), "Load Preset");
  HWND list = GetDlgItem(dialog, editor::kPresetListControl);
  // Only the three whole Tavelin records with an .stp extension appear, in either letter case and
  // in sorted order; the Orvane record, the short file, the folder and the .txt file are all left
  // out.
  EXPECT_EQ(gui::ComboItems(list), (std::vector<std::string>{"a", "b", "bright"}));

  // Typing a listed name is heard at once; Cancel brings the old back.
  TypeName(dialog, "bright");
  // Typing a listed name loads it right away, before anything is confirmed.
  EXPECT_TRUE(gui::PumpUntil([&] { return Value(kRatio) == 2000; }));
  gui::ClickControl(dialog, editor::kPresetCancelControl);
  ASSERT_TRUE(gui::WaitUntilGone(dialog));
  // Cancel brings back the ratio from before the preview, 500 as a fresh page shows it.
  EXPECT_EQ(Value(kRatio), 500);

  // A name that is not listed is refused; a listed one loads.
  dialog = OpenDialog(kLoadItem);
  ASSERT_NE(dialog, nullptr);
  TypeName(dialog, "orvane");
  gui::Key(VK_RETURN);
  gui::MessageBoxSeen missing = gui::WaitForMessageBox();
  ASSERT_NE(missing.window, nullptr);
  // The Orvane record was left out of the list, so its name gets the same message as a name with
  // no file at all.
  EXPECT_EQ(missing.text, "Preset do not exist");
  gui::Key(VK_RETURN);
  ASSERT_TRUE(gui::WaitUntilGone(missing.window));
  EXPECT_EQ(Value(kRatio), 500) << "the Orvane record changed nothing";
  TypeName(dialog, "a");
  gui::Key(VK_RETURN);
  ASSERT_TRUE(gui::WaitUntilGone(dialog));
  // The file a.STP loads by its bare name, even though its extension is in upper case.
  EXPECT_EQ(Value(kThreshold), -1250);
}

TEST_F(TavelinPresets, ChoosingInTheListPreviewsAndDeleteRemovesOnlyPresets) {
  CreateDirectoryW(PresetFolder().c_str(), nullptr);
  ASSERT_TRUE(PutFile(PresetFile("first"), RecordWith(kRatio, 700)));
  ASSERT_TRUE(PutFile(PresetFile("second"), RecordWith(kRatio, 1500)));
  HWND dialog = OpenDialog(kLoadItem);
  ASSERT_NE(dialog, nullptr);
  HWND list = GetDlgItem(dialog, editor::kPresetListControl);
  // The list part lies under the edit field of the simple combo box.
  RECT edit{};
  GetWindowRect(FindWindowExA(list, nullptr, "Edit", nullptr), &edit);
  const LRESULT itemHeight = SendMessageA(list, CB_GETITEMHEIGHT, 0, 0);
  // The list is sorted, so "second" is the second row; its middle lies 4 + itemHeight × 3 / 2
  // below the edit field, which is 28 pixels for items 16 high.
  const POINT second{edit.left + 20, static_cast<LONG>(edit.bottom + 4 + itemHeight * 3 / 2)};
  gui::Click(second);
  EXPECT_TRUE(gui::PumpUntil([&] { return Value(kRatio) == 1500; }))
      << "the chosen preset is heard; edit shows " << gui::TextOf(list);

  // Delete takes no typed name as a path.
  TypeName(dialog, "..\\tavelin");
  gui::ClickControl(dialog, editor::kPresetDeleteControl);
  gui::MessageBoxSeen refused = gui::WaitForMessageBox();
  ASSERT_NE(refused.window, nullptr);
  EXPECT_EQ(refused.text, "Preset do not exist");
  gui::Key(VK_RETURN);
  ASSERT_TRUE(gui::WaitUntilGone(refused.window));
  // The module file next to the preset folder must still exist after the refused delete.
  EXPECT_TRUE(FileExists(Tavelin().folder + L"tavelin.dll"));

  TypeName(dialog, "first");
  gui::ClickControl(dialog, editor::kPresetDeleteControl);
  EXPECT_TRUE(gui::PumpUntil([&] { return !FileExists(PresetFile("first")); }));
  EXPECT_TRUE(gui::PumpUntil(
      [&] { return gui::ComboItems(list) == std::vector<std::string>{"second"}; }));
  gui::Key(VK_ESCAPE);
  EXPECT_TRUE(gui::WaitUntilGone(dialog));
  // Escape cancels, so the ratio goes back to 500 even though the click on "second" previewed
  // 1500.
  EXPECT_EQ(Value(kRatio), 500) << "Cancel restores the settings from before";
}

}  // namespace
}  // namespace velmora::wine_test

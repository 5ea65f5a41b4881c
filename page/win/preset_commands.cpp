/*
 * Builds the page's preset popup menu and carries out its pick: a modal Load or Save dialog whose
 * combo box and buttons feed the preset dialog rules, or a direct Quick Load of one named preset.
 * The menu returns the pick instead of posting a command, and the filter's persistent stream is
 * fetched only once a real command has been chosen. Each dialog gets its start data through
 * DialogBoxParamA's parameter, builds its state at WM_INITDIALOG, keeps it in DWLP_USER and frees
 * it at WM_NCDESTROY.
 */
#include "page/win/preset_commands.h"

#include <string>
#include <vector>

#include "page/win/page_messages.h"
#include "page/win/persist_record.h"
#include "presets/preset_dialogs.h"
#include "shell/win/module.h"

namespace velmora::win {

namespace {

// One open Load or Save dialog: the platform's combo box and buttons as the
// dialog's view.
class DialogView final : public IPresetDialogView {
 public:
  explicit DialogView(HWND dialog) : dialog_(dialog) {}
  void ShowNames(const std::vector<std::string>& names) override {
    HWND list = GetDlgItem(dialog_, kPresetListId);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    for (const std::string& name : names) {
      SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
  }
  void SetEditText(const std::string& text) override {
    // The flag is up only while the text is set, so an edit notification raised during the call is
    // not taken for typing.
    settingText_ = true;
    SetDlgItemTextA(dialog_, kPresetListId, text.c_str());
    settingText_ = false;
  }
  void Close(int result) override { EndDialog(dialog_, result); }
  // Whether an edit notification comes from the dialog's own SetEditText.
  bool SettingText() const { return settingText_; }

 private:
  HWND dialog_;
  bool settingText_ = false;
};

// Lives on RunDialog's stack for the whole modal run; the procedure reads it only at
// WM_INITDIALOG.
struct DialogStart {
  PresetLibrary* presets;
  PersistRecord* record;
  bool load;
};

// What a dialog holds from WM_INITDIALOG to its end.
struct OpenDialog {
  // Both rule objects are built over the same view, library and record; isLoad picks which one the
  // messages go to.
  OpenDialog(HWND dialog, const DialogStart& start)
      : view(dialog),
        load(*start.presets, *start.record, view),
        save(*start.presets, *start.record, view),
        isLoad(start.load) {}
  DialogView view;
  LoadPresetDialog load;
  SavePresetDialog save;
  bool isLoad;
};

std::string EditText(HWND dialog) {
  char text[MAX_PATH] = {};
  GetDlgItemTextA(dialog, kPresetListId, text, MAX_PATH);
  return text;
}

std::string SelectedText(HWND dialog) {
  HWND list = GetDlgItem(dialog, kPresetListId);
  const LRESULT selected = SendMessageA(list, CB_GETCURSEL, 0, 0);
  // With no list entry selected, the typed text is the answer.
  if (selected == CB_ERR) return EditText(dialog);
  const LRESULT length = SendMessageA(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0);
  if (length == CB_ERR) return {};
  // One extra char holds the terminator that CB_GETLBTEXT writes: a 5-character entry uses a
  // 6-character buffer and is then cut back to 5.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(selected),
               reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

void Commanded(HWND dialog, OpenDialog& open, WPARAM wParam) {
  const int id = LOWORD(wParam);
  const int notification = HIWORD(wParam);
  PresetDialog& common = open.isLoad ? static_cast<PresetDialog&>(open.load) : open.save;
  switch (id) {
    case IDOK:
      open.isLoad ? open.load.Confirm(EditText(dialog), kPresetConfirmed)
                  : open.save.Confirm(EditText(dialog), kPresetConfirmed);
      return;
    case IDCANCEL:
      open.isLoad ? open.load.Cancel() : open.save.Cancel();
      return;
    case kPresetDeleteId:
      common.Delete(EditText(dialog));
      return;
    case kPresetListId:
      if (notification == CBN_DBLCLK) {
        open.isLoad ? open.load.Confirm(SelectedText(dialog), kPresetDoubleClicked)
                    : open.save.Confirm(SelectedText(dialog), kPresetDoubleClicked);
      } else if (open.isLoad && notification == CBN_SELCHANGE) {
        // Only the Load dialog reacts to a new selection or to typing; the Save dialog reads its
        // text only on OK or a double click.
        open.load.TextChanged(SelectedText(dialog));
      } else if (open.isLoad && notification == CBN_EDITCHANGE && !open.view.SettingText()) {
        open.load.TextChanged(EditText(dialog));
      }
      return;
    default:
      return;
  }
}

INT_PTR CALLBACK PresetDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* open = reinterpret_cast<OpenDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      // If the state cannot be allocated, the dialog ends with the cancelled result.
      open = new (std::nothrow) OpenDialog(dialog, *reinterpret_cast<const DialogStart*>(lParam));
      if (open == nullptr) {
        EndDialog(dialog, kPresetCancelled);
        return TRUE;
      }
      SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(open));
      // The state is stored in DWLP_USER before Open runs, so WM_COMMAND messages from then on
      // reach Commanded.
      open->isLoad ? open->load.Open() : open->save.Open();
      return TRUE;
    }
    case WM_COMMAND:
      if (open != nullptr) Commanded(dialog, *open, wParam);
      return TRUE;
    case WM_CLOSE:
      if (open != nullptr) open->isLoad ? open->load.Cancel() : open->save.Cancel();
      return TRUE;
    case WM_NCDESTROY:
      // The slot is cleared before the delete, so a later read of it gives null rather than freed
      // memory.
      SetWindowLongPtrA(dialog, DWLP_USER, 0);
      delete open;
      return FALSE;
    default:
      return FALSE;
  }
}

void RunDialog(HWND page, int templateId, PresetLibrary& presets, PersistRecord& record,
               bool load) {
  DialogStart start{&presets, &record, load};
  // DialogBoxParamA gives -1 when the dialog cannot be created; any result passed to EndDialog is
  // otherwise not used here.
  if (DialogBoxParamA(ModuleInstance(), MAKEINTRESOURCEA(templateId), page, PresetDialogProcedure,
                      reinterpret_cast<LPARAM>(&start)) == -1) {
    ShowPageMessage(preset_text::kNoDialog);
  }
}

}  // namespace

void RunPresetMenu(HWND page, POINT screen, const PageResourceIds& resources,
                   PresetLibrary& presets, IFilterLink* link) {
  // Taken once before the menu is built, so each quick-load id maps to an index in this same list.
  const std::vector<std::string> names = presets.Names();
  HMENU menu = CreatePopupMenu();
  HMENU quick = CreatePopupMenu();
  if (menu == nullptr || quick == nullptr) {
    if (menu != nullptr) DestroyMenu(menu);
    if (quick != nullptr) DestroyMenu(quick);
    return;
  }
  AppendMenuA(menu, MF_STRING, kLoadPresetCommand, "&Load Preset");
  AppendMenuA(menu, MF_STRING, kSavePresetCommand, "&Save Preset");
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Quick-load entries use consecutive ids: the third name gets kQuickLoadCommand + 2, and the
    // decode against names.size() turns the pick back into an index.
    AppendMenuA(quick, MF_STRING, kQuickLoadCommand + i, names[i].c_str());
  }
  AppendMenuA(menu, MF_POPUP | (names.empty() ? MF_GRAYED : 0u), reinterpret_cast<UINT_PTR>(quick),
              "&Quick Load");
  // TPM_RETURNCMD with TPM_NONOTIFY makes the pick the return value and sends the page no command
  // message.
  const int chosen = TrackPopupMenu(
      menu, TPM_CENTERALIGN | TPM_VCENTERALIGN | TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
      screen.x, screen.y, 0, page, nullptr);
  DestroyMenu(menu);  // and the submenu with it

  const PresetCommand command = DecodePresetCommand(chosen, names.size());
  if (command.kind == PresetCommandKind::kNone) return;
  // Built only after a real pick. With no link, the record holds no stream and the command ends
  // with the error message. The stream reference is released when the record leaves scope.
  PersistRecord record(link != nullptr ? link->PersistStream() : nullptr);
  if (!record.Ok()) {
    ShowPageMessage(preset_text::kNoPersistStream);
    return;
  }
  switch (command.kind) {
    case PresetCommandKind::kLoadDialog:
      RunDialog(page, resources.loadDialog, presets, record, true);
      break;
    case PresetCommandKind::kSaveDialog:
      RunDialog(page, resources.saveDialog, presets, record, false);
      break;
    case PresetCommandKind::kQuickLoad:
      presets.Load(record, names[command.index], true);
      break;
    case PresetCommandKind::kNone:
      break;
  }
}

}  // namespace velmora::win

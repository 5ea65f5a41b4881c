/*
 * Runs the preset popup menu and the modal Load and Save dialogs. RunPresetMenu fills a popup from
 * PresetMenuModel, takes back the chosen command id and lets the model interpret it, which may
 * open a dialog. RunDialog keeps a DialogSession on its stack and passes its address through
 * DialogBoxParamA; the procedure stores it at WM_INITDIALOG, where the session builds its load or
 * save model, and later routes WM_COMMAND to it. The model answers through the session's
 * IPresetDialogView methods, and the quiet_ flag keeps the combo box's reactions to those writes
 * away from the model.
 */
#include "preset_ui.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "editor/preset_library.h"
#include "message_box.h"

namespace velmora::editor::win {

namespace {

// A menu item shows '&' as a mnemonic mark; a name's own is doubled.
std::string MenuText(const std::string& name) {
  // Each '&' is doubled so it shows as itself, e.g. "A&B" becomes "A&&B".
  std::string text;
  for (const char c : name) {
    if (c == '&') text += '&';
    text += c;
  }
  return text;
}

enum class DialogKind { kLoad, kSave };

// What one open dialog shows, and the model it drives.
class DialogSession final : public IPresetDialogView {
 public:
  // The context is copied, but its folder, engine and memory are references, so the caller's
  // objects must outlive the session.
  DialogSession(DialogKind kind, const PresetContext& context) : kind_(kind), context_(context) {}

  static INT_PTR CALLBACK Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

  // IPresetDialogView
  void ShowList(const std::vector<std::string>& names) override {
    // quiet_ is raised around the refill so that Command passes any notices the combo box sends
    // meanwhile to no model.
    HWND list = GetDlgItem(dialog_, kPresetListControl);
    quiet_ = true;
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    for (const std::string& name : names)
      SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    quiet_ = false;
  }
  void SetEditText(std::string_view text) override {
    // Our own writes are not the user's edits: they load nothing.
    quiet_ = true;
    SetDlgItemTextA(dialog_, kPresetListControl, std::string(text).c_str());
    quiet_ = false;
  }
  void Message(std::string_view text) override { ShowMessage(dialog_, text); }
  bool AskYesNo(std::string_view text, std::string_view caption) override {
    return win::AskYesNo(dialog_, text, caption);
  }
  // The result becomes the return value of DialogBoxParamA in RunDialog.
  void Close(std::int32_t result) override { EndDialog(dialog_, result); }

 private:
  // dialog_ is set before the model is made, because the model receives this session as its view
  // and every view method acts on dialog_.
  void Open(HWND dialog) {
    dialog_ = dialog;
    if (kind_ == DialogKind::kLoad)
      model_.emplace<LoadDialogModel>(context_.folder, context_.engine, *this, context_.memory);
    else
      model_.emplace<SaveDialogModel>(context_.folder, context_.engine, *this, context_.memory);
  }
  // At most 511 characters are read, so a longer text is cut; the zeroed buffer gives an empty
  // string if the read fails.
  std::string EditText() const {
    char text[512] = {};
    GetDlgItemTextA(dialog_, kPresetListControl, text, sizeof text);
    return text;
  }
  // Null until Open has run, while the variant still holds monostate.
  PresetDialog* Model() {
    if (auto* load = std::get_if<LoadDialogModel>(&model_)) return load;
    if (auto* save = std::get_if<SaveDialogModel>(&model_)) return save;
    return nullptr;
  }
  void Confirm() {
    if (auto* load = std::get_if<LoadDialogModel>(&model_)) load->Confirm(EditText());
    if (auto* save = std::get_if<SaveDialogModel>(&model_)) save->Confirm(EditText());
  }
  void Cancel() {
    if (auto* load = std::get_if<LoadDialogModel>(&model_)) load->Cancel();
    if (auto* save = std::get_if<SaveDialogModel>(&model_)) save->Cancel();
  }
  // Buttons act at once; only the list control goes on to its notice code.
  void Command(WORD id, WORD code, HWND control) {
    // Commands that arrive before the model exists or after it has closed are dropped.
    if (Model() == nullptr || Model()->Closed()) return;
    switch (id) {
      case kPresetConfirmControl:
        Confirm();
        return;
      case kPresetCancelControl:
        Cancel();
        return;
      case kPresetDeleteControl:
        Model()->Delete(EditText());
        return;
      case kPresetListControl:
        break;
      default:
        return;
    }
    switch (code) {
      case CBN_DBLCLK:
        Confirm();
        return;
      case CBN_EDITCHANGE:
        // Only the Load dialog reacts to typing; in the Save dialog the text is read only when
        // confirming or deleting.
        if (auto* load = std::get_if<LoadDialogModel>(&model_); load != nullptr && !quiet_)
          load->EditChanged(EditText());
        return;
      case CBN_SELCHANGE:
        // The edit field shows the chosen name only after this notice: the
        // action runs once it does.
        if (!quiet_)
          PostMessageA(dialog_, WM_COMMAND, MAKEWPARAM(kPresetListControl, CBN_EDITCHANGE),
                       reinterpret_cast<LPARAM>(control));
        return;
      default:
        return;
    }
  }

  DialogKind kind_;
  PresetContext context_;
  HWND dialog_ = nullptr;
  // True only while the session itself writes to the combo box.
  bool quiet_ = false;
  std::variant<std::monostate, LoadDialogModel, SaveDialogModel> model_;
};

// Messages that come before WM_INITDIALOG find no session in DWLP_USER and get FALSE, which leaves
// them to the default handling.
INT_PTR CALLBACK DialogSession::Procedure(HWND dialog, UINT message, WPARAM wParam,
                                          LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // lParam here is the session address that RunDialog passed to DialogBoxParamA.
    auto* session = reinterpret_cast<DialogSession*>(lParam);
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    session->Open(dialog);
    return TRUE;
  }
  auto* session = reinterpret_cast<DialogSession*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (session == nullptr) return FALSE;
  if (message == WM_COMMAND) {
    session->Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    return TRUE;
  }
  return FALSE;
}

// The session may live on the stack because DialogBoxParamA returns only after EndDialog, once the
// dialog's messages are done.
INT_PTR RunDialog(HWND owner, DialogKind kind, const PresetContext& context) {
  DialogSession session(kind, context);
  const std::int32_t resource = kind == DialogKind::kLoad ? kLoadPresetDialog : kSavePresetDialog;
  // The dialog is owned by the owner's top-level window; without an owner it has none.
  HWND top = owner != nullptr ? GetAncestor(owner, GA_ROOT) : nullptr;
  const INT_PTR result = DialogBoxParamA(context.module, MAKEINTRESOURCEA(resource), top,
                                         &DialogSession::Procedure,
                                         reinterpret_cast<LPARAM>(&session));
  // Both -1 and 0 count as a failure to make the dialog: the message is shown and the caller sees
  // a cancellation.
  if (result == -1 || result == 0) {
    ShowMessage(top, kDialogFailedText);
    return kDialogCancelled;
  }
  return result;
}

}  // namespace

INT_PTR RunLoadDialog(HWND owner, const PresetContext& context) {
  return RunDialog(owner, DialogKind::kLoad, context);
}

INT_PTR RunSaveDialog(HWND owner, const PresetContext& context) {
  return RunDialog(owner, DialogKind::kSave, context);
}

// (x, y) are client coordinates of window and are turned into screen coordinates before tracking.
// If either menu cannot be made, both are freed and nothing is shown.
void RunPresetMenu(HWND window, std::int32_t x, std::int32_t y, const PresetContext& context) {
  const PresetMenuModel model(context.folder, context.engine);
  HMENU menu = CreatePopupMenu();
  HMENU quick = CreatePopupMenu();
  if (menu == nullptr || quick == nullptr) {
    if (menu != nullptr) DestroyMenu(menu);
    if (quick != nullptr) DestroyMenu(quick);
    return;
  }
  const auto& names = model.QuickLoadNames();
  for (std::size_t i = 0; i < names.size(); ++i)
    AppendMenuA(quick, MF_STRING, static_cast<UINT_PTR>(PresetMenuModel::QuickLoadCommand(i)),
                MenuText(names[i]).c_str());
  AppendMenuA(menu, MF_STRING, kLoadPresetCommand, std::string(kLoadPresetItem).c_str());
  AppendMenuA(menu, MF_STRING, kSavePresetCommand, std::string(kSavePresetItem).c_str());
  AppendMenuA(menu, MF_POPUP | (model.QuickLoadGreyed() ? MF_GRAYED : 0u),
              reinterpret_cast<UINT_PTR>(quick), std::string(kQuickLoadItem).c_str());

  POINT at{x, y};
  ClientToScreen(window, &at);
  // TPM_RETURNCMD makes the chosen id the return value, and TPM_NONOTIFY keeps the window from
  // receiving it as a message, so the choice is handled only here.
  const auto command = static_cast<std::int32_t>(TrackPopupMenu(
      menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_CENTERALIGN, at.x, at.y, 0, window, nullptr));
  // The submenu goes with its menu.
  DestroyMenu(menu);

  const MenuChoice choice = model.Interpret(command);
  switch (choice.kind) {
    case MenuChoice::kLoadDialog:
      RunLoadDialog(window, context);
      break;
    case MenuChoice::kSaveDialog:
      RunSaveDialog(window, context);
      break;
    case MenuChoice::kQuickLoad:
      // A quick load skips the dialogs and loads the named preset directly.
      LoadPreset(context.folder, context.engine, choice.name);
      break;
    case MenuChoice::kNothing:
      break;
  }
}

}  // namespace velmora::editor::win

/*
 * Makes a panel the host's client and passes each of the host's events on to its controls.
 * Painting restores the background over the whole surface, then lets every control redraw in the
 * order added. Events go only to controls whose Followed() list is empty. The host must outlive
 * the panel, which holds it by reference.
 */
#include "editor_panel.h"

#include "drawing.h"

namespace velmora::editor {

EditorPanel::EditorPanel(EditorHost& host, std::shared_ptr<const BitmapImage> background)
    : host_(host), background_(std::move(background)) {
  // Registering here means the host forwards events as soon as the panel exists, before any
  // control is added.
  host_.SetClient(this);
}

EditorPanel::~EditorPanel() {
  // Another panel may have taken the host since, so only this panel's own registration is cleared.
  if (host_.Client() == this) host_.SetClient(nullptr);
  // Controls go in reverse order, so none outlives one it follows.
  while (!controls_.empty()) controls_.pop_back();
}

ControlParts EditorPanel::Parts(ParameterLink* link, std::int32_t parameter, Rect rect,
                                std::shared_ptr<const BitmapImage> strip,
                                std::uint32_t flags) const {
  ControlParts parts;
  parts.host = &host_;
  parts.link = link;
  parts.parameter = parameter;
  parts.rect = rect;
  // Every control shares the panel's background picture and restores the area beneath it from that
  // picture before it redraws.
  parts.background = background_;
  parts.strip = std::move(strip);
  parts.flags = flags;
  return parts;
}

void EditorPanel::Paint() {
  EditorSurface& surface = host_.Surface();
  if (background_) RestoreFrom(surface, *background_, surface.Bounds());
  for (const auto& control : controls_) control->Refresh();
  // An open edit field lies over its neighbours, so it is drawn last.
  for (const auto& control : controls_)
    if (control->DrawsOverNeighbours()) control->Refresh();
}

void EditorPanel::Mouse(std::int32_t x, std::int32_t y, MouseEvent code, bool ctrl) {
  // A right press goes to the menu alone: no control hears it, and without a menu it is dropped.
  if (code == kRightDown) {
    if (contextMenu_) contextMenu_(x, y);
    return;
  }
  for (const auto& control : controls_)
    if (Leads(*control)) control->Mouse(x, y, code, ctrl);
}

bool EditorPanel::Key(std::int32_t virtualKey) {
  for (const auto& control : controls_)
    if (Leads(*control) && control->Key(virtualKey)) return true;
  return false;
}

void EditorPanel::TimerTick() {
  for (const auto& control : controls_)
    if (Leads(*control)) control->TimerTick();
}

void EditorPanel::Focus(WindowHandle window, bool lost) {
  for (const auto& control : controls_)
    if (Leads(*control)) control->FocusChange(window, lost);
}

void EditorPanel::RefreshAll() {
  Paint();
  host_.CopyToWindow(host_.Surface().Bounds());
}

}  // namespace velmora::editor

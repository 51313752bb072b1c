/*
 * Keeps the user interface in memory instead of drawing it: setters store what they are given and
 * getters read it back. Messages, file dialogs and popup menus are logged, then answered from
 * queues in first-in order, with a fallback once a queue is empty. Menus are held in two parts,
 * menuState by command and menuOrder for what a menu lists, both seeded from the menu tables by
 * the constructor. Setters for text, checks, visibility, items and positions reach their state
 * through Checked, which compares the address with the panel tables, while the getters use
 * FindControl and add nothing.
 */
#include <algorithm>
#include <cstdio>

#include "platform/ui.h"
#include "platform/ui_resources.h"

namespace terra {

namespace {

// Walks popups to any depth. Only items get a state, keyed by command, so if a command occurs
// twice the later entry replaces the earlier one.
void RecordEntries(const std::vector<MenuItemTemplate>& items, std::map<int, MenuEntry>& state) {
  for (const MenuItemTemplate& it : items) {
    if (it.kind == MenuItemTemplate::Kind::Item) state[it.command] = {it.command, it.text, it.checked, true};
    RecordEntries(it.children, state);
  }
}

}  // namespace

// State is recorded for the whole of menu 109, but the order only for items directly inside the
// popups named by kMenuIds. An item in a nested popup therefore has a check state yet does not
// appear in MenuEntries.
HeadlessUi::HeadlessUi() {
  if (const MenuTemplate* m = FindMenu(109)) RecordEntries(m->items, menuState);
  for (MenuId id : kMenuIds)
    if (const MenuItemTemplate* popup = FindPopup(109, {PopupTitle(id)}))
      for (const MenuItemTemplate& it : popup->children)
        if (it.kind == MenuItemTemplate::Kind::Item) menuOrder.push_back({id, it.command});
}

const HeadlessUi::ControlState* HeadlessUi::FindControl(WindowId w, int control) const {
  const auto it = controls.find({int(w), control});
  return it == controls.end() ? nullptr : &it->second;
}

MessageResult HeadlessUi::ShowMessage(const std::string& text, const std::string& caption,
                                      MessageButtons buttons) {
  shown.push_back({text, caption, buttons});
  if (echoToStderr) std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  if (!answers.empty()) {
    const MessageResult r = answers.front();
    answers.pop_front();
    return r;
  }
  // A Yes/No box has no Ok button, so a default answer of Ok becomes Yes here. Queued answers are
  // returned above as they stand, without this mapping.
  if ((buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoCancel) &&
      answer == MessageResult::Ok)
    return MessageResult::Yes;
  return answer;
}

std::optional<std::string> HeadlessUi::OpenFileDialog(const FileFilter& filter) {
  fileDialogs.push_back(filter);
  if (fileAnswers.empty()) return std::nullopt;
  auto r = fileAnswers.front();
  fileAnswers.pop_front();
  return r;
}

// Shares both the log and the answer queue with OpenFileDialog, so queued answers must follow the
// order of open and save calls combined.
std::optional<std::string> HeadlessUi::SaveFileDialog(const FileFilter& filter) {
  return OpenFileDialog(filter);
}

void HeadlessUi::ShowWindow(WindowId w, bool shown) { Window(w).shown = shown; }
bool HeadlessUi::IsWindowShown(WindowId w) const { return windows[int(w)].shown; }
void HeadlessUi::SetWindowRect(WindowId w, const ScreenRect& r) { Window(w).rect = r; }
ScreenRect HeadlessUi::WindowRect(WindowId w) const { return windows[int(w)].rect; }
void HeadlessUi::SetWindowTitle(WindowId w, const std::string& t) { Window(w).title = t; }
std::string HeadlessUi::WindowTitle(WindowId w) const { return windows[int(w)].title; }
void HeadlessUi::SetCursor(WindowId w, int cursorResource) { Window(w).cursor = cursorResource; }

void HeadlessUi::SetImage(WindowId w, int control, const ImageView& image) {
  // Copies the picture into rows without padding. With width 3 and stride 4, row 1 is read from
  // offset 4 and written at offset 3.
  std::vector<uint32_t> pixels(size_t(image.width) * image.height);
  for (int y = 0; y < image.height; ++y)
    std::copy_n(image.pixels + size_t(y) * image.stride, image.width,
                pixels.begin() + size_t(y) * image.width);
  // For a window without a panel template, control 0 means the window itself, so the picture goes
  // to the window and is counted.
  if (TemplateOf(w) == 0 && control == 0) {
    Window(w).image = std::move(pixels);
    Window(w).imageWidth = image.width;
    Window(w).imageHeight = image.height;
    ++Window(w).imagesSet;
    return;
  }
  ControlState& c = Control(w, control);
  c.image = std::move(pixels);
  c.imageWidth = image.width;
  c.imageHeight = image.height;
}

// Every control call goes through here, so an address the template lacks is noted once.
#define TM_CONTROL(w, control) Checked(*this, w, control)
namespace {
// An unknown address is noted as "template:control", for example "12:7", and its state is still
// returned, so the call goes on as usual. Windows without a template, or whose template has no
// panel, are not checked.
HeadlessUi::ControlState& Checked(HeadlessUi& ui, WindowId w, int control) {
  if (const int t = TemplateOf(w)) {
    if (const PanelTemplate* panel = FindPanel(t); panel && !FindControl(*panel, control)) {
      const std::string name = std::to_string(t) + ":" + std::to_string(control);
      if (std::find(ui.unknownControls.begin(), ui.unknownControls.end(), name) ==
          ui.unknownControls.end())
        ui.unknownControls.push_back(name);
    }
  }
  return ui.Control(w, control);
}
}  // namespace

void HeadlessUi::SetText(WindowId w, int control, const std::string& text) {
  TM_CONTROL(w, control).text = text;
}
std::string HeadlessUi::Text(WindowId w, int control) const {
  const ControlState* c = FindControl(w, control);
  return c ? c->text : std::string();
}
void HeadlessUi::SetCheck(WindowId w, int control, bool checked) {
  TM_CONTROL(w, control).checked = checked;
}
bool HeadlessUi::Check(WindowId w, int control) const {
  const ControlState* c = FindControl(w, control);
  return c && c->checked;
}
void HeadlessUi::SetControlVisible(WindowId w, int control, bool visible) {
  TM_CONTROL(w, control).visible = visible;
}
// A control with no recorded state counts as visible, unlike Check, which then gives false.
bool HeadlessUi::ControlVisible(WindowId w, int control) const {
  const ControlState* c = FindControl(w, control);
  return !c || c->visible;
}
void HeadlessUi::SetItems(WindowId w, int control, const std::vector<std::string>& items) {
  ControlState& c = TM_CONTROL(w, control);
  c.items = items;
  // The selection is an index, not a text. With item 4 selected, a new list of three items clears
  // it to -1, while a selected index 1 stays 1 even if the text there has changed.
  if (c.selected >= int(items.size())) c.selected = -1;
}
std::vector<std::string> HeadlessUi::Items(WindowId w, int control) const {
  const ControlState* c = FindControl(w, control);
  return c ? c->items : std::vector<std::string>();
}
void HeadlessUi::SelectItem(WindowId w, int control, int index) {
  ControlState& c = TM_CONTROL(w, control);
  c.selected = index >= 0 && index < int(c.items.size()) ? index : -1;
}
int HeadlessUi::SelectedItem(WindowId w, int control) const {
  const ControlState* c = FindControl(w, control);
  return c ? c->selected : -1;
}
void HeadlessUi::SetRange(WindowId w, int control, int minimum, int maximum) {
  ControlState& c = TM_CONTROL(w, control);
  c.minimum = minimum;
  c.maximum = maximum;
  // std::clamp needs its upper bound to be no lower than its lower one, hence the max: a range of
  // 5 to 2 pins the position at 5.
  c.position = std::clamp(c.position, minimum, std::max(minimum, maximum));
}
// A trackbar holds its position inside its range, as the real control does.
void HeadlessUi::SetPosition(WindowId w, int control, int position) {
  ControlState& c = TM_CONTROL(w, control);
  c.position = std::clamp(position, c.minimum, std::max(c.minimum, c.maximum));
}
int HeadlessUi::Position(WindowId w, int control) const {
  const ControlState* c = FindControl(w, control);
  return c ? c->position : 0;
}
#undef TM_CONTROL

void HeadlessUi::SetMenuCheck(int command, bool checked) { menuState[command].checked = checked; }
bool HeadlessUi::MenuCheck(int command) const {
  const auto it = menuState.find(command);
  return it != menuState.end() && it->second.checked;
}
void HeadlessUi::SetMenuEnabled(int command, bool enabled) { menuState[command].enabled = enabled; }
void HeadlessUi::SetMenuText(int command, const std::string& text) { menuState[command].text = text; }

void HeadlessUi::AppendMenuEntry(MenuId menu, int command, const std::string& text) {
  menuState[command] = {command, text, false, true};
  menuOrder.push_back({menu, command});
}

// Takes the command out of every menu's order but leaves its menuState entry, so MenuCheck still
// reports the last value.
void HeadlessUi::RemoveMenuEntry(int command) {
  menuOrder.erase(std::remove_if(menuOrder.begin(), menuOrder.end(),
                                 [&](const auto& e) { return e.second == command; }),
                  menuOrder.end());
}

// The at() relies on each command in menuOrder having a state. The constructor and AppendMenuEntry
// both write the two together, and new code that adds to menuOrder must do the same.
std::vector<MenuEntry> HeadlessUi::MenuEntries(MenuId menu) const {
  std::vector<MenuEntry> out;
  for (const auto& [m, command] : menuOrder)
    if (m == menu) out.push_back(menuState.at(command));
  return out;
}

int HeadlessUi::PopupMenu(int menuResource, WindowId w, int x, int y) {
  popupsShown.push_back({menuResource, int(w)});
  if (popupAnswers.empty()) return 0;
  const int r = popupAnswers.front();
  popupAnswers.pop_front();
  return r;
}

// Opens nothing; the path is logged and success reported.
bool HeadlessUi::OpenDocument(const std::string& path) {
  documentsOpened.push_back(path);
  return true;
}

}  // namespace terra

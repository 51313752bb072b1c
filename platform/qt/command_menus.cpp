/*
 * Builds the menu bar and the popup menus from the resource tables and keeps their entries in step
 * with a state stored per command. The constructor fills the bar through fill and addEntry, which
 * connect its entries to events_.Command. The setters write state_ first and then update the bar's
 * action, if there is one. Popups use the same two functions with bar false: they take marks and
 * enabled state from state_, but are not connected, and popup returns the choice instead.
 */
#include "platform/qt/command_menus.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

namespace terra::qt {

// Qt shows a doubled ampersand as one literal character, so "Cut & Fill" is passed on as "Cut &&
// Fill".
QString MenuText(const std::string& text) {
  return QString::fromStdString(text).replace(QLatin1Char('&'), QLatin1String("&&"));
}

CommandMenus::CommandMenus(QMenuBar* bar, WindowEvents& events)
    : QObject(bar), bar_(bar), events_(events) {
  if (const MenuTemplate* m = FindMenu(109)) {
    for (const MenuItemTemplate& it : m->items) {
      if (it.kind == MenuItemTemplate::Kind::Popup) {
        QMenu* sub = bar_->addMenu(MenuText(it.text));
        sub->setToolTipsVisible(true);
        for (MenuId id : kMenuIds)
          if (it.text == PopupTitle(id)) menus_[id] = sub;
        fill(sub, it.children, true);
      } else if (it.kind == MenuItemTemplate::Kind::Item) {
        // A command on the bar itself ("Help").
        QAction* a = new QAction(MenuText(it.text), bar_);
        bar_->addAction(a);
        actions_[it.command] = a;
        state_[it.command] = {it.command, it.text, it.checked, true};
        a->setData(it.command);
        const int command = it.command;
        connect(a, &QAction::triggered, this, [this, command] { events_.Command(command); });
      }
    }
  }
}

void CommandMenus::fill(QMenu* menu, const std::vector<MenuItemTemplate>& items, bool bar) {
  for (const MenuItemTemplate& it : items) {
    switch (it.kind) {
      case MenuItemTemplate::Kind::Separator:
        menu->addSeparator();
        break;
      case MenuItemTemplate::Kind::Popup: {
        QMenu* sub = menu->addMenu(MenuText(it.text));
        sub->setToolTipsVisible(true);
        fill(sub, it.children, bar);
        break;
      }
      case MenuItemTemplate::Kind::Item:
        addEntry(menu, it, bar);
        break;
    }
  }
}

// Creates the state on first use, so a value set for a command without a bar entry is kept and a
// later popup can start from it.
MenuEntry& CommandMenus::state(int command) {
  auto [it, added] = state_.try_emplace(command);
  if (added) it->second.command = command;
  return it->second;
}

QAction* CommandMenus::addEntry(QMenu* menu, const MenuItemTemplate& item, bool bar) {
  // The menu bar's entries keep their state in state_; a popup's entries start from it too, so a
  // command shows the same check mark wherever it appears.
  const auto known = state_.find(item.command);
  MenuEntry s = known != state_.end() ? known->second
                                      : MenuEntry{item.command, item.text, item.checked, true};
  if (bar && known == state_.end()) state_[item.command] = s;
  QAction* a = menu->addAction(MenuText(bar ? s.text : item.text));
  a->setData(item.command);
  if (!item.tip.empty()) {
    a->setToolTip(QString::fromStdString(item.tip));
    a->setStatusTip(QString::fromStdString(item.tip));
  }
  // Only entries that carry a check mark get the check column (setCheck adds it later).
  if (s.checked) a->setCheckable(true);
  a->setChecked(s.checked);
  a->setEnabled(s.enabled);
  if (bar) {
    actions_[item.command] = a;
    const int command = item.command;
    connect(a, &QAction::triggered, this, [this, a, command] {
      // Qt toggles a checkable entry when it is chosen; the mark is the core's to set.
      a->setChecked(state_[command].checked);
      events_.Command(command);
    });
  }
  return a;
}

QAction* CommandMenus::action(int command) const {
  const auto it = actions_.find(command);
  return it == actions_.end() ? nullptr : it->second;
}

QMenu* CommandMenus::menu(MenuId id) const {
  const auto it = menus_.find(id);
  return it == menus_.end() ? nullptr : it->second;
}

void CommandMenus::setCheck(int command, bool checked) {
  state(command).checked = checked;
  if (QAction* a = action(command)) {
    // Has to precede setChecked, since an action that is not checkable shows no mark. The entry
    // stays checkable after the mark is cleared.
    if (checked && !a->isCheckable()) a->setCheckable(true);
    a->setChecked(checked);
  }
}

bool CommandMenus::check(int command) const {
  const auto it = state_.find(command);
  return it != state_.end() && it->second.checked;
}

void CommandMenus::setEnabled(int command, bool enabled) {
  state(command).enabled = enabled;
  if (QAction* a = action(command)) a->setEnabled(enabled);
}

void CommandMenus::setText(int command, const std::string& text) {
  state(command).text = text;
  if (QAction* a = action(command)) a->setText(MenuText(text));
}

void CommandMenus::append(MenuId id, int command, const std::string& text) {
  remove(command);  // one entry per command
  MenuEntry& s = state(command);
  // Stored before addEntry, which takes a bar entry's text and marks from an existing state. It
  // also clears what an earlier entry left behind, since remove does not touch state_.
  s = {command, text, false, true};
  QMenu* m = menu(id);
  if (!m) return;
  MenuItemTemplate item;
  item.command = command;
  item.text = text;
  addEntry(m, item, true);
}

void CommandMenus::remove(int command) {
  const auto it = actions_.find(command);
  if (it == actions_.end()) return;
  QAction* a = it->second;
  actions_.erase(it);
  // An entry made by QMenu::addAction has that menu as its parent. A command directly on the bar
  // has the bar as parent, so the cast gives null and the next call detaches it.
  if (auto* parentMenu = qobject_cast<QMenu*>(a->parent())) parentMenu->removeAction(a);
  bar_->removeAction(a);
  delete a;
}

std::vector<MenuEntry> CommandMenus::entries(MenuId id) const {
  std::vector<MenuEntry> out;
  const QMenu* m = menu(id);
  if (!m) return out;
  // Walks the menu rather than state_, so the result is in display order, not in order of command
  // number.
  for (const QAction* a : m->actions()) {
    if (a->isSeparator() || a->menu() || !a->data().isValid()) continue;
    const auto s = state_.find(a->data().toInt());
    if (s != state_.end()) out.push_back(s->second);
  }
  return out;
}

int CommandMenus::popup(int menuResource, QPoint globalPos) {
  const std::vector<MenuItemTemplate>* items = nullptr;
  if (menuResource == 109) {
    if (const MenuItemTemplate* objects = FindPopup(109, {"Objects"})) items = &objects->children;
  } else if (const MenuTemplate* m = FindMenu(menuResource)) {
    items = &m->items;
    if (items->size() == 1 && items->front().kind == MenuItemTemplate::Kind::Popup)
      items = &items->front().children;
  }
  if (!items) return 0;
  QMenu popup;
  popup.setToolTipsVisible(true);
  fill(&popup, *items, false);
  // exec blocks until the menu closes and gives null when it is dismissed. The number is read
  // while popup, which owns the actions, still exists.
  const QAction* chosen = popup.exec(globalPos);
  return chosen && chosen->data().isValid() ? chosen->data().toInt() : 0;
}

}  // namespace terra::qt

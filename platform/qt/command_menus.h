#pragma once
// The command menu (109) as the main window's menu bar, and the popup menus, built from the
// compiled-in tables (platform/ui_resources.h). Entries are addressed by command number: check
// marks, enabled state, texts, and the entries added and removed at run time (the scenes, the
// recent packs). The core sets every check mark; choosing an entry never toggles one by itself.
#include <QtCore/QObject>
#include <QtCore/QPoint>

#include <map>
#include <string>
#include <vector>

#include "platform/qt/window_events.h"
#include "platform/ui_resources.h"

class QAction;
class QMenu;
class QMenuBar;

namespace terra::qt {

class CommandMenus : public QObject {
  Q_OBJECT
 public:
  CommandMenus(QMenuBar* bar, WindowEvents& events);

  void setCheck(int command, bool checked);
  bool check(int command) const;
  void setEnabled(int command, bool enabled);
  void setText(int command, const std::string& text);
  void append(MenuId menu, int command, const std::string& text);
  void remove(int command);
  std::vector<MenuEntry> entries(MenuId menu) const;

  // Shows popup `menuResource` at a global point and returns the chosen command, 0 for none.
  // 109 shows its Objects submenu; a menu that holds one popup shows that popup's entries.
  int popup(int menuResource, QPoint globalPos);

  QAction* action(int command) const;  // the menu bar's entry, null when there is none
  QMenu* menu(MenuId id) const;

 private:
  void fill(QMenu* menu, const std::vector<MenuItemTemplate>& items, bool bar);
  QAction* addEntry(QMenu* menu, const MenuItemTemplate& item, bool bar);
  MenuEntry& state(int command);

  QMenuBar* bar_;
  WindowEvents& events_;
  std::map<int, MenuEntry> state_;      // every entry ever shown or set, by command
  std::map<int, QAction*> actions_;     // the menu bar's entries
  std::map<MenuId, QMenu*> menus_;      // the submenus whose entries change
};

// "&" is a mnemonic marker in Qt's menu texts; the tables' texts are shown as written.
QString MenuText(const std::string& text);

}  // namespace terra::qt

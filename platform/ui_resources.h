#pragma once
// The menus and panel templates the windows are built from, as data: resources/menus.txt and
// resources/panels/<template>.txt, compiled into the program. Both front ends read the same
// tables: the Qt one builds widgets from them, HeadlessUi knows from them which entries a menu
// holds and which controls a panel has.
//
// menus.txt:
//   menu 109                     a menu resource; ends with "end"
//   popup "File"                 a submenu; ends with "end"
//   item 32777 "Load pack…" [checked] [tip="…"]
//   separator
//
// panels/<n>.txt: a title line, then rows from top to bottom; a row's controls stand left to right
//   title "Objects"
//   row                          starts a row
//   <kind> <id> "label" [options]   kind: label edit number button check list combo slider
//                                   image swatch; id -1 for a control nothing addresses
//   options: tip="…" stretch=N width=N (characters) height=N (pixels) min=N max=N
#include <string>
#include <vector>

namespace terra {

struct MenuItemTemplate {
  enum class Kind { Item, Separator, Popup } kind = Kind::Item;
  int command = 0;
  std::string text, tip;
  bool checked = false;
  std::vector<MenuItemTemplate> children;  // a popup's entries
};

struct MenuTemplate {
  int number = 0;
  std::vector<MenuItemTemplate> items;
};

enum class ControlKind { Label, Edit, Number, Button, Check, List, Combo, Slider, Image, Swatch };

struct ControlTemplate {
  ControlKind kind = ControlKind::Label;
  int id = -1;
  std::string label, tip;
  int stretch = 0, width = 0, height = 0, minimum = 0, maximum = 0;
};

struct PanelTemplate {
  int number = 0;
  std::string title;
  std::vector<std::vector<ControlTemplate>> rows;
};

// Parsers, for the compiled-in texts and for tests. A malformed line is an error naming its line.
bool ParseMenus(const std::string& text, std::vector<MenuTemplate>& out, std::string& error);
bool ParsePanel(int number, const std::string& text, PanelTemplate& out, std::string& error);

// The compiled-in tables, parsed once. A fault in them is a build fault: the first call aborts
// with the message (tests parse every table, so it never reaches a user).
const std::vector<MenuTemplate>& Menus();
const MenuTemplate* FindMenu(int number);
const std::vector<PanelTemplate>& Panels();
const PanelTemplate* FindPanel(int number);
const ControlTemplate* FindControl(const PanelTemplate& panel, int id);

// The command of a menu entry reached by following popup titles from menu `number`
// ("File" then "Textures"); null when there is none.
const MenuItemTemplate* FindPopup(int number, const std::vector<std::string>& titles);

}  // namespace terra

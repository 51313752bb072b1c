/*
 * Turns the compiled-in menu and panel texts into template structures and looks entries up in
 * them. Text passes through ForEachLine, which splits it with Words and hands the words to a
 * lambda in ParseMenus or ParsePanel; an error string from there stops the parse. Menus and Panels
 * run the parsers on first use and keep the results for the rest of the program, so the pointers
 * returned by the Find functions stay valid. The parsers themselves report errors to their caller,
 * and only the compiled-in tables abort.
 */
#include "platform/ui_resources.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace terra {

// Written by the build from resources/ (ui_resources_data.cpp).
extern const char* const kMenusText;
struct PanelText {
  int number;
  const char* text;
};
// Declared without a size, so the length has to come from kPanelTextCount.
extern const PanelText kPanelTexts[];
extern const int kPanelTextCount;

namespace {

// Splits a line into words; a word in double quotes keeps its blanks, and key="value" stays one
// word with the quotes removed from the value.
bool Words(const std::string& line, std::vector<std::string>& words, std::string& error) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // A # starts a comment only where a word could begin; in a#b it is part of the word.
    if (i >= line.size() || line[i] == '#') break;
    std::string word;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
      if (line[i] == '"') {
        const size_t close = line.find('"', i + 1);
        if (close == std::string::npos) {
          error = "a quote is not closed";
          return false;
        }
        // Quoted text is joined to whatever touches it, so tip="a b" becomes the single word tip=a
        // b. An empty pair of quotes still yields a word, an empty one.
        word += line.substr(i + 1, close - i - 1);
        i = close + 1;
      } else {
        word += line[i++];
      }
    }
    words.push_back(word);
  }
  return true;
}

// Accepts a whole decimal number from -1000000 to 1000000 and leaves value alone on failure. "12x"
// fails because parsing stops at the x. The limits also reject the extreme values strtol returns
// on overflow and keep the cast to int exact.
bool Number(const std::string& word, int& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(word.c_str(), &end, 10);
  if (*end != 0 || v < -1000000 || v > 1000000) return false;
  value = int(v);
  return true;
}

// Splits each line of a table into words and hands the non-empty ones to `parse`, which returns
// what is wrong with the line or "". The first complaint, prefixed with its line number, ends it.
template <class Parse>
bool ForEachLine(const std::string& text, std::string& error, Parse parse) {
  std::istringstream in(text);
  std::string line;
  std::vector<std::string> w;
  // Blank and comment lines are counted too, so the number matches the line in the source text.
  for (int number = 1; std::getline(in, line); ++number) {
    std::string wrong;
    if (Words(line, w, wrong) && !w.empty()) wrong = parse(w);
    if (!wrong.empty()) {
      error = "line " + std::to_string(number) + ": " + wrong;
      return false;
    }
  }
  return true;
}

}  // namespace

// Nesting is tracked with a stack of pointers to the lists being filled. On failure, out keeps
// whatever was read before the bad line.
bool ParseMenus(const std::string& text, std::vector<MenuTemplate>& out, std::string& error) {
  out.clear();
  std::vector<std::vector<MenuItemTemplate>*> open;  // the entry lists being filled, innermost last
  const bool parsed = ForEachLine(text, error, [&](const std::vector<std::string>& w) -> std::string {
    if (w[0] == "menu") {
      MenuTemplate m;
      if (!open.empty() || w.size() != 2 || !Number(w[1], m.number))
        return "\"menu <number>\" outside any menu expected";
      out.push_back(m);
      // This pointer leads into out, which may move its elements when it grows. That is harmless
      // because a new menu is accepted only when open is empty, so no such pointer is held then.
      open.push_back(&out.back().items);
    } else if (open.empty()) {
      return "an entry outside any menu";
    } else if (w[0] == "end") {
      open.pop_back();
    } else if (w[0] == "separator") {
      MenuItemTemplate s;
      s.kind = MenuItemTemplate::Kind::Separator;
      open.back()->push_back(s);
    } else if (w[0] == "popup" && w.size() == 2) {
      MenuItemTemplate p;
      p.kind = MenuItemTemplate::Kind::Popup;
      p.text = w[1];
      open.back()->push_back(p);
      // Entries now go into the popup's own list. The parent list cannot grow until "end" pops
      // this pointer, so the popup it leads into does not move meanwhile.
      open.push_back(&open.back()->back().children);
    } else if (w[0] == "item" && w.size() >= 3) {
      MenuItemTemplate it;
      if (!Number(w[1], it.command)) return "a command number expected";
      it.text = w[2];
      for (size_t k = 3; k < w.size(); ++k) {
        if (w[k] == "checked") it.checked = true;
        else if (w[k].rfind("tip=", 0) == 0) it.tip = w[k].substr(4);
        else return "unknown option " + w[k];
      }
      open.back()->push_back(it);
    } else {
      return "unknown entry " + w[0];
    }
    return "";
  });
  if (!parsed) return false;
  // Each "end" closes one level, so a list left here means the text ran out too early.
  if (!open.empty()) {
    error = "a menu or popup is not ended";
    return false;
  }
  return true;
}

bool ParsePanel(int panelNumber, const std::string& text, PanelTemplate& out, std::string& error) {
  static const struct {
    const char* name;
    ControlKind kind;
  } kKinds[] = {{"label", ControlKind::Label},   {"edit", ControlKind::Edit},
                {"number", ControlKind::Number}, {"button", ControlKind::Button},
                {"check", ControlKind::Check},   {"list", ControlKind::List},
                {"combo", ControlKind::Combo},   {"slider", ControlKind::Slider},
                {"image", ControlKind::Image},   {"swatch", ControlKind::Swatch}};
  out = PanelTemplate{};
  out.number = panelNumber;
  return ForEachLine(text, error, [&](const std::vector<std::string>& w) -> std::string {
    if (w[0] == "title" && w.size() == 2) {
      out.title = w[1];
      return "";
    }
    if (w[0] == "row" && w.size() == 1) {
      out.rows.emplace_back();
      return "";
    }
    ControlTemplate c;
    bool known = false;
    for (const auto& k : kKinds)
      if (w[0] == k.name) {
        c.kind = k.kind;
        known = true;
      }
    // A title or row line with the wrong number of words also ends up here, since neither is a
    // control kind.
    if (!known || w.size() < 2 || !Number(w[1], c.id)) return "\"<kind> <id> [\"label\"] [options]\" expected";
    if (out.rows.empty()) return "a control before the first row";
    size_t k = 2;
    // The label is optional: a third word without = is the label, and one with = is already an
    // option.
    if (w.size() > 2 && w[2].find('=') == std::string::npos) c.label = w[k++];
    for (; k < w.size(); ++k) {
      const size_t eq = w[k].find('=');
      const std::string name = eq == std::string::npos ? w[k] : w[k].substr(0, eq);
      const std::string value = eq == std::string::npos ? "" : w[k].substr(eq + 1);
      int* field = name == "stretch" ? &c.stretch
                   : name == "width" ? &c.width
                   : name == "height" ? &c.height
                   : name == "min" ? &c.minimum
                   : name == "max" ? &c.maximum
                                   : nullptr;
      // tip is handled first because it has no number field and leaves field null. An option
      // without a value, such as a bare width, fails in Number, which rejects the empty string.
      if (name == "tip") c.tip = value;
      else if (!field || !Number(value, *field)) return "bad option " + w[k];
    }
    // Ids of 0 and up must be unique in the whole panel, not just in the row; negative ids may
    // repeat.
    if (c.id >= 0)
      for (const auto& row : out.rows)
        for (const auto& other : row)
          if (other.id == c.id) return "control " + std::to_string(c.id) + " appears twice";
    out.rows.back().push_back(c);
    return "";
  });
}

namespace {

[[noreturn]] void BrokenTable(const std::string& what, const std::string& error) {
  std::fprintf(stderr, "terramolder: the compiled-in %s is broken: %s\n", what.c_str(),
               error.c_str());
  std::abort();
}

}  // namespace

// The static is initialised once, on the first call, even if several threads arrive together.
// Later calls return the same vector.
const std::vector<MenuTemplate>& Menus() {
  static const std::vector<MenuTemplate> menus = [] {
    std::vector<MenuTemplate> m;
    std::string error;
    if (!ParseMenus(kMenusText, m, error)) BrokenTable("menus.txt", error);
    return m;
  }();
  return menus;
}

const MenuTemplate* FindMenu(int number) {
  for (const MenuTemplate& m : Menus())
    if (m.number == number) return &m;
  return nullptr;
}

const std::vector<PanelTemplate>& Panels() {
  static const std::vector<PanelTemplate> panels = [] {
    // Sized up front so that each panel is parsed in place, in the order of kPanelTexts.
    std::vector<PanelTemplate> p(kPanelTextCount);
    for (int i = 0; i < kPanelTextCount; ++i) {
      std::string error;
      if (!ParsePanel(kPanelTexts[i].number, kPanelTexts[i].text, p[i], error))
        BrokenTable("panel " + std::to_string(kPanelTexts[i].number), error);
    }
    return p;
  }();
  return panels;
}

const PanelTemplate* FindPanel(int number) {
  for (const PanelTemplate& p : Panels())
    if (p.number == number) return &p;
  return nullptr;
}

// Ids from 0 up occur at most once in a parsed panel, so the first match is the only one. For -1
// this gives the first of possibly many controls.
const ControlTemplate* FindControl(const PanelTemplate& panel, int id) {
  for (const auto& row : panel.rows)
    for (const ControlTemplate& c : row)
      if (c.id == id) return &c;
  return nullptr;
}

// Goes down one level per title, matching popups only, so an item with the same text is passed
// over. If two popups at a level share a title, the last one wins. An empty title list gives null.
const MenuItemTemplate* FindPopup(int number, const std::vector<std::string>& titles) {
  const MenuTemplate* m = FindMenu(number);
  if (!m) return nullptr;
  const std::vector<MenuItemTemplate>* items = &m->items;
  const MenuItemTemplate* found = nullptr;
  for (const std::string& t : titles) {
    // Cleared at each level so that a missing title ends in null, not in the popup found one level
    // up.
    found = nullptr;
    for (const MenuItemTemplate& it : *items)
      if (it.kind == MenuItemTemplate::Kind::Popup && it.text == t) found = &it;
    if (!found) return nullptr;
    items = &found->children;
  }
  return found;
}

}  // namespace terra

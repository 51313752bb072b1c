#pragma once
// The user-interface stand-in. The core talks to windows only through this interface; the Qt
// front end implements it with real widgets, HeadlessUi records what was asked of it so that
// tests and the command-line tool can run without a display.
#include <string>
#include <vector>

namespace terra {

enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageResult { Ok, Cancel, Yes, No };

struct Ui {
  virtual ~Ui() = default;
  // A modal message box; returns the button the user chose.
  virtual MessageResult ShowMessage(const std::string& text, const std::string& caption,
                                    MessageButtons buttons = MessageButtons::Ok) = 0;
};

// Records every message; answers with a preset result (Ok / Yes by default).
struct HeadlessUi final : Ui {
  struct Shown {
    std::string text, caption;
    MessageButtons buttons;
  };
  std::vector<Shown> shown;
  MessageResult answer = MessageResult::Ok;  // Ok for Ok boxes; Yes for YesNo when left at Ok
  bool echoToStderr = false;                 // the CLI prints what a window would have shown

  MessageResult ShowMessage(const std::string& text, const std::string& caption,
                            MessageButtons buttons = MessageButtons::Ok) override;
};

}  // namespace terra

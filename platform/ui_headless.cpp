#include <cstdio>

#include "platform/ui.h"

namespace terra {

MessageResult HeadlessUi::ShowMessage(const std::string& text, const std::string& caption,
                                      MessageButtons buttons) {
  shown.push_back({text, caption, buttons});
  if (echoToStderr) std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  if (buttons == MessageButtons::YesNo && answer == MessageResult::Ok) return MessageResult::Yes;
  return answer;
}

}  // namespace terra

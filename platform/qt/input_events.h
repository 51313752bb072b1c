#pragma once
// Qt's key and pointer events in the terms of platform/ui.h: the key codes the views' tables are
// written in, the modifier and button bits.
#include <QtCore/Qt>

#include "platform/ui.h"

class QKeyEvent;

namespace terra::qt {

// The key of a key event; key 0 when it has no code in the tables (a dead key, a media key).
KeyEvent KeyEventOf(const QKeyEvent& event);
// The code of a Qt key; the keypad's keys have their own codes (Numpad0.., Multiply, Add, ...).
int KeyCodeOf(int qtKey, bool keypad);
uint8_t ModifiersOf(Qt::KeyboardModifiers modifiers);
uint8_t ButtonsOf(Qt::MouseButtons buttons);

}  // namespace terra::qt

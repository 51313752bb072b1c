/*
 * Translates Qt's key, modifier and button values into the codes and bits of platform/ui.h.
 * KeyEventOf combines KeyCodeOf and ModifiersOf for a whole key event, while ButtonsOf stands by
 * itself. Nothing here keeps state between calls.
 */
#include "platform/qt/input_events.h"

#include <QtGui/QKeyEvent>

namespace terra::qt {

// The keypad is tried first, because Qt gives its digits the same key values as the main block and
// only the flag separates them: Key_7 becomes Numpad0 + 7 with the flag and '7' without it. A
// result of 0 means the key has no code.
int KeyCodeOf(int qtKey, bool keypad) {
  if (keypad) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return key::Numpad0 + (qtKey - Qt::Key_0);
    switch (qtKey) {
      case Qt::Key_Asterisk: return key::Multiply;
      case Qt::Key_Plus: return key::Add;
      case Qt::Key_Minus: return key::Subtract;
      case Qt::Key_Period:
      // Some keyboard layouts have a comma on the keypad's decimal key.
      case Qt::Key_Comma: return key::Decimal;
      case Qt::Key_Slash: return key::Divide;
      default: break;  // the keypad's arrows, Enter, ... are the keys they stand for
    }
  }
  // Letters give the capital's code whether or not Shift is held; Shift is reported in the
  // modifiers.
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return key::F1 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Backspace: return key::Backspace;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab.
    case Qt::Key_Backtab: return key::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return key::Enter;
    case Qt::Key_Shift: return key::Shift;
    case Qt::Key_Control: return key::Control;
    case Qt::Key_Alt: return key::Alt;
    case Qt::Key_Escape: return key::Escape;
    case Qt::Key_Space: return key::Space;
    case Qt::Key_PageUp: return key::PageUp;
    case Qt::Key_PageDown: return key::PageDown;
    case Qt::Key_End: return key::End;
    case Qt::Key_Home: return key::Home;
    case Qt::Key_Left: return key::Left;
    case Qt::Key_Up: return key::Up;
    case Qt::Key_Right: return key::Right;
    case Qt::Key_Down: return key::Down;
    case Qt::Key_Insert: return key::Insert;
    case Qt::Key_Delete: return key::Delete;
    // The keys that carry "=" and "+", and "-" and "_", on the main block.
    case Qt::Key_Plus:
    case Qt::Key_Equal: return key::Plus;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return key::Minus;
    case Qt::Key_Comma:
    case Qt::Key_Less: return key::Comma;
    case Qt::Key_Period:
    case Qt::Key_Greater: return key::Period;
    // Shifted digits on a US keyboard come as their symbols; the tables name the digit keys.
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    // Only the main block's asterisk gets here; the keypad's has already returned Multiply.
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    default: return 0;
  }
}

uint8_t ModifiersOf(Qt::KeyboardModifiers modifiers) {
  uint8_t m = 0;
  if (modifiers & Qt::ShiftModifier) m |= kShift;
  if (modifiers & Qt::ControlModifier) m |= kCtrl;
  if (modifiers & Qt::AltModifier) m |= kAlt;
  return m;
}

// Buttons held together combine, so left and right give both bits; further buttons are ignored.
uint8_t ButtonsOf(Qt::MouseButtons buttons) {
  uint8_t b = 0;
  if (buttons & Qt::LeftButton) b |= kLeftButton;
  if (buttons & Qt::RightButton) b |= kRightButton;
  if (buttons & Qt::MiddleButton) b |= kMiddleButton;
  return b;
}

KeyEvent KeyEventOf(const QKeyEvent& event) {
  KeyEvent k;
  // The keypad flag is used up here, since ModifiersOf keeps only Shift, Ctrl and Alt.
  k.key = KeyCodeOf(event.key(), event.modifiers() & Qt::KeypadModifier);
  k.modifiers = ModifiersOf(event.modifiers());
  k.autoRepeat = event.isAutoRepeat();
  return k;
}

}  // namespace terra::qt

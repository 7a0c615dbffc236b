#pragma once
// Shortcuts in the form the program stores them: a 16-bit value holding the
// virtual-key code in the low byte plus 0x2000 for Shift, 0x4000 for Ctrl and
// 0x8000 for Alt (F8 is 119, Ctrl+O 16463). The one converter to and from Qt's
// key sequences; every reader and writer of stored shortcuts goes through it.

#include <QKeySequence>
#include <QString>

namespace vcl {

using TShortCut = quint16;

enum : TShortCut { scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0 };

// The virtual-key code of a Qt key (letters and digits are their upper-case
// character codes); 0 when the key has none.
int QtKeyToVirtualKey(int qtKey);
// The Qt key of a virtual-key code; 0 (Qt::Key_unknown is not used) when none.
int VirtualKeyToQtKey(int virtualKey);

// A stored shortcut from a key and modifiers (only Shift, Ctrl and Alt count).
TShortCut ShortCut(int virtualKey, Qt::KeyboardModifiers modifiers);
// The key sequence of a stored shortcut; empty for 0 or an unknown key.
QKeySequence ShortCutToKeySequence(TShortCut shortCut);
// The stored shortcut of the first stroke of a key sequence; 0 when the key
// has no virtual-key code or the sequence is empty.
TShortCut KeySequenceToShortCut(const QKeySequence& sequence);
// The text of a shortcut as it is shown and stored beside it: modifiers in
// the order Shift, Ctrl, Alt, then the key name ("Shift+Esc", "Ctrl+O", "F8");
// empty for 0.
QString ShortCutToText(TShortCut shortCut);

} // namespace vcl

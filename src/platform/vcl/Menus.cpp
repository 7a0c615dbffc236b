/*
 * Stored shortcuts are converted to and from Qt key sequences, and to text, around one table of
 * key codes. Both directions of the key lookup handle letters, digits and function keys by
 * arithmetic and leave most others to kKeys, which also supplies names for the text form. Several
 * codes can share one Qt key, so a keypad key's code may come back as its main-block twin after a
 * trip through Qt.
 */
#include "platform/vcl/Menus.h"

namespace vcl {

namespace {

struct TKeyPair {
    int Vk;
    int Qt;
    const char* Name;
};

// Keys whose code is not their character. Names are those shown beside shortcuts.
const TKeyPair kKeys[] = {
    {0x08, Qt::Key_Backspace, "BkSp"}, {0x09, Qt::Key_Tab, "Tab"}, {0x0D, Qt::Key_Return, "Enter"},
    {0x13, Qt::Key_Pause, "Pause"}, {0x14, Qt::Key_CapsLock, "CapsLock"}, {0x1B, Qt::Key_Escape, "Esc"},
    {0x20, Qt::Key_Space, "Space"}, {0x21, Qt::Key_PageUp, "PgUp"}, {0x22, Qt::Key_PageDown, "PgDn"},
    {0x23, Qt::Key_End, "End"}, {0x24, Qt::Key_Home, "Home"}, {0x25, Qt::Key_Left, "Left"},
    {0x26, Qt::Key_Up, "Up"}, {0x27, Qt::Key_Right, "Right"}, {0x28, Qt::Key_Down, "Down"},
    {0x2D, Qt::Key_Insert, "Ins"}, {0x2E, Qt::Key_Delete, "Del"}, {0x6A, Qt::Key_Asterisk, "Num *"},
    {0x6B, Qt::Key_Plus, "Num +"}, {0x6D, Qt::Key_Minus, "Num -"}, {0x6F, Qt::Key_Slash, "Num /"},
    {0xBA, Qt::Key_Semicolon, ";"}, {0xBB, Qt::Key_Equal, "="}, {0xBC, Qt::Key_Comma, ","},
    {0xBD, Qt::Key_Minus, "-"}, {0xBE, Qt::Key_Period, "."}, {0xBF, Qt::Key_Slash, "/"},
    {0xC0, Qt::Key_QuoteLeft, "`"}, {0xDB, Qt::Key_BracketLeft, "["}, {0xDC, Qt::Key_Backslash, "\\"},
    {0xDD, Qt::Key_BracketRight, "]"}, {0xDE, Qt::Key_Apostrophe, "'"},
};

} // namespace

int QtKeyToVirtualKey(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;   // same codes as the upper-case characters
    // F8 gives 0x70 + 7 = 0x77, the stored 119.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x70 + (qtKey - Qt::Key_F1);
    if (qtKey == Qt::Key_Enter) return 0x0D;
    // Qt reports Shift+Tab as Backtab; the Shift stays in the modifiers, so the key itself is
    // plain Tab.
    if (qtKey == Qt::Key_Backtab) return 0x09;
    // Where two codes share a Qt key (the keypad's and the main block's minus and
    // slash), the main block's wins: that is where Qt reports them from.
    int found = 0;
    // No break: the last match wins, so in kKeys the main-block entries must stay after the
    // keypad's. Key_Minus matches 0x6D first and ends as 0xBD.
    for (const TKeyPair& k : kKeys)
        if (k.Qt == qtKey) found = k.Vk;
    return found;
}

int VirtualKeyToQtKey(int vk)
{
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
    if (vk >= 0x60 && vk <= 0x69) return Qt::Key_0 + (vk - 0x60);   // keypad digits
    if (vk >= 0x70 && vk <= 0x87) return Qt::Key_F1 + (vk - 0x70);
    if (vk == 0x6E) return Qt::Key_Period;                             // keypad decimal
    for (const TKeyPair& k : kKeys)
        if (k.Vk == vk) return k.Qt;
    return 0;
}

TShortCut ShortCut(int virtualKey, Qt::KeyboardModifiers modifiers)
{
    // A code above 0xFF would spill into the modifier bits or the gap below them.
    if (virtualKey <= 0 || virtualKey > 0xFF) return scNone;
    TShortCut r = TShortCut(virtualKey);
    if (modifiers & Qt::ShiftModifier) r |= scShift;
    if (modifiers & Qt::ControlModifier) r |= scCtrl;
    if (modifiers & Qt::AltModifier) r |= scAlt;
    return r;
}

QKeySequence ShortCutToKeySequence(TShortCut shortCut)
{
    // The low byte is the key; bits between it and the modifier flags are ignored.
    const int key = VirtualKeyToQtKey(shortCut & 0xFF);
    if (key == 0) return {};
    Qt::KeyboardModifiers m;
    if (shortCut & scShift) m |= Qt::ShiftModifier;
    if (shortCut & scCtrl) m |= Qt::ControlModifier;
    if (shortCut & scAlt) m |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(m, Qt::Key(key)));
}

TShortCut KeySequenceToShortCut(const QKeySequence& sequence)
{
    if (sequence.isEmpty()) return scNone;
    const QKeyCombination c = sequence[0];
    // A key without a code gives 0 here, and ShortCut turns that into scNone, dropping the
    // modifiers too.
    return ShortCut(QtKeyToVirtualKey(int(c.key())), c.keyboardModifiers());
}

QString ShortCutToText(TShortCut shortCut)
{
    const int vk = shortCut & 0xFF;
    // Modifiers without a key have no text.
    if (vk == 0) return {};
    QString name;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) name = QChar(vk);
    else if (vk >= 0x70 && vk <= 0x87) name = QStringLiteral("F%1").arg(vk - 0x6F);
    else if (vk >= 0x60 && vk <= 0x69) name = QStringLiteral("Num %1").arg(vk - 0x60);
    else {
        for (const TKeyPair& k : kKeys)
            if (k.Vk == vk) { name = QLatin1String(k.Name); break; }
    }
    // A code without a name shows as its decimal number: 0x5B gives "#91".
    if (name.isEmpty()) name = QStringLiteral("#%1").arg(vk);
    QString r;
    if (shortCut & scShift) r += QStringLiteral("Shift+");
    if (shortCut & scCtrl) r += QStringLiteral("Ctrl+");
    if (shortCut & scAlt) r += QStringLiteral("Alt+");
    return r + name;
}

} // namespace vcl

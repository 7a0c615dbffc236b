#pragma once
// The table of preference keys: for every key of the preferences file its
// section, the control of the preferences window that holds it, its type,
// default, range, radio group and list items. The window builds its controls
// from the table, and the preferences file is read and written from it, so a
// key is described in exactly one place.

#include <QString>
#include <QStringList>

namespace UPreferencesKeys {

enum TPrefType { ptBool, ptInt, ptColor, ptString };

enum TPrefFlags : unsigned {
    pfNonNegative = 1,   // a negative value (no item chosen) is written as 0
    pfWriteOnly = 2,     // written, never read
    pfReadOnly = 4,      // read, never written by the preferences
    pfCode = 8,          // read and written by the window's own code, not by the table walk
    pfLoadByCode = 16,   // read by the window's own code, written by the table walk
};

struct TPrefKey {
    const char* Section;
    const char* Key;
    const char* Control;     // object name of the holding control; nullptr when none
    TPrefType Type;
    int Default;             // Boolean (0/1), integer or colour default
    const char* StrDefault;  // string default (nullptr: empty)
    int Min;                 // spin-box range; Min == Max: no range
    int Max;
    const char* Group;       // radio group of a radio button; "" otherwise
    const char* Items;       // "|"-separated items of a combo box or radio group
    unsigned Flags;

    QString SectionName() const { return QString::fromLatin1(Section); }
    QString KeyName() const { return QString::fromLatin1(Key); }
    QString ControlName() const { return Control ? QString::fromLatin1(Control) : QString(); }
    QString DefaultString() const { return StrDefault ? QString::fromLatin1(StrDefault) : QString(); }
    QStringList ItemList() const;
    bool HasRange() const { return Min != Max; }
    bool IsRadio() const { return *Group != 0; }
};

// Every key in the order a save writes them.
const TPrefKey* Keys();
int KeyCount();
// The key of that section and name (ignoring case); nullptr when none.
const TPrefKey* FindKey(const QString& section, const QString& key);
// The key a control holds; nullptr when none.
const TPrefKey* FindControl(const QString& controlName);

// The sections holding one font each, in the order a save writes them.
extern const char* const FontSections[5];

} // namespace UPreferencesKeys

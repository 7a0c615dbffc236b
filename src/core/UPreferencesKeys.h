#pragma once
// The table of preference keys (UPreferencesKeys.inc): for every key of the
// preferences file its section, the control of the preferences window that
// shows it, its type, default, range, radio group and list items. The store
// (core/UPreferences) holds one value per key and reads and writes the file
// from the table; the window builds its controls from it; and every key has a
// typed identifier generated from it (Pref::CBAutoCommitSQL reads a bool), so
// a key is described in exactly one place and a misspelt one does not compile.

#include <QString>
#include <QStringList>

#include "platform/vcl/Graphics.h"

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

// The position of every key in the table, then the values the store holds
// beside the file's keys (the two editor texts of the side files and the
// portable switch, whose file is the marker beside the program).
enum TPrefIndex : int {
#define PREF_KEY(Id, ...) ix##Id,
#include "core/UPreferencesKeys.inc"
#undef PREF_KEY
    kKeyCount,
    ixSynMemoAddToLog = kKeyCount,
    ixMUIEditorAutoReplace,
    ixCBPortableMode,
    kValueCount
};

// The C++ type a key of that type reads as.
template <TPrefType> struct TTypeOf;
template <> struct TTypeOf<ptBool> { using T = bool; };
template <> struct TTypeOf<ptInt> { using T = int; };
template <> struct TTypeOf<ptColor> { using T = vcl::TColor; };
template <> struct TTypeOf<ptString> { using T = QString; };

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

// A key of the store: its position and, by its type, what it reads as.
namespace Pref {

template <class T>
struct TKey {
    int Index;
};

#define PREF_KEY(Id, Section, Key, Control, Type, ...) \
    inline constexpr TKey<UPreferencesKeys::TTypeOf<UPreferencesKeys::Type>::T> Id{UPreferencesKeys::ix##Id};
#include "core/UPreferencesKeys.inc"
#undef PREF_KEY
inline constexpr TKey<QString> SynMemoAddToLog{UPreferencesKeys::ixSynMemoAddToLog};
inline constexpr TKey<QString> MUIEditorAutoReplace{UPreferencesKeys::ixMUIEditorAutoReplace};
inline constexpr TKey<bool> CBPortableMode{UPreferencesKeys::ixCBPortableMode};

} // namespace Pref

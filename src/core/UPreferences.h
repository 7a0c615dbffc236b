#pragma once
// The preference values: one store, built from the key table
// (core/UPreferencesKeys), that every unit reads its preferences from.
//
// - A read is an array index by a typed identifier generated from the table:
//   `Prefs().Get(Pref::CBAutoCommitSQL)` is a bool, `Pref::SERecordsPerPage` an
//   int, a colour key a vcl::TColor, a text key a QString. A key the table lacks
//   does not compile.
// - A write keeps the rules the window's controls had: a bounded number is
//   clamped into its range, a choice outside its list becomes -1 (none), a
//   radio group holds one choice (setting a member clears the others; clearing
//   the chosen one leaves none, which a read of the file never does). The editor font colour is also the
//   colour of the editor's font.
// - The fonts and the two editor texts of the side files are values too.
// - A layer over the values (the command line's session mode and Oracle home)
//   is what reads see; the file gets the values beneath it, and a load or a
//   write keeps the layer.
// - The file: `Read` takes every key from an ini file (a bad number reads as
//   the key's default), `Write` puts every key in the order of the table's
//   sections. `MarkLoaded` remembers the file as read; `SaveChanges` writes
//   onto the file on disk only what changed here since (another running copy
//   may have saved meanwhile), keeping whatever keys the file holds besides.
// - `Changed` is emitted once per `NotifyChanged` (the dialog's Apply), not
//   once per key; the appliers listen to it.

#include <QObject>
#include <QString>

#include <array>
#include <memory>
#include <vector>

#include "core/UPreferencesKeys.h"
#include "platform/vcl/Graphics.h"

namespace rtl { class TIniFile; }

// The fonts the preferences keep, one per font section of the file.
enum TPrefFont : int { pfParamCompletion, pfTreeViewDemo, pfDBGridDemo, pfDBGridDemoTitle, pfSynMemoDemo };

class TPreferences : public QObject {
    Q_OBJECT
public:
    TPreferences();
    ~TPreferences() override;

    // --- typed reads and writes
    bool Get(Pref::TKey<bool> k) const { return FValues[k.Index].Int != 0; }
    int Get(Pref::TKey<int> k) const { return FValues[k.Index].Int; }
    const QString& Get(Pref::TKey<QString> k) const { return FValues[k.Index].Text; }
    void Set(Pref::TKey<bool> k, bool v) { SetIntAt(k.Index, v ? 1 : 0); }
    void Set(Pref::TKey<int> k, int v) { SetIntAt(k.Index, v); }
    void Set(Pref::TKey<QString> k, const QString& v) { SetTextAt(k.Index, v); }

    // A radio group as one value: the chosen member (any member names its group),
    // or nullptr when the group has none.
    const UPreferencesKeys::TPrefKey* Choice(Pref::TKey<bool> member) const;

    // --- by position in the table (walks over every key)
    int IntAt(int index) const { return FValues[index].Int; }
    const QString& TextAt(int index) const { return FValues[index].Text; }
    void SetIntAt(int index, int value);
    void SetTextAt(int index, const QString& value);

    const vcl::TFont& Font(TPrefFont which) const { return FFonts[which]; }
    void SetFont(TPrefFont which, const vcl::TFont& font) { FFonts[which] = font; }

    // --- the layer over the values
    void SetOverlay(int index, int value);
    void SetOverlayText(int index, const QString& value);
    void ClearOverlay();

    // --- the file
    void Read(const rtl::TIniFile& ini);
    void Write(rtl::TIniFile& ini) const;
    void MarkLoaded(const rtl::TIniFile& read);
    void SaveChanges(const QString& fileName);

    // Every value back to its default, no layer and no file (as at a first start).
    void Reset();

    // Tells the listeners that values changed (once, however many).
    void NotifyChanged() { emit Changed(); }

    // The program's date and time display formats (UPreferences::UpdateNLSParams)
    // and the system's, taken before the preferences change them.
    QString GlobalDateDisplayFormat;
    QString GlobalTimeDisplayFormat;
    QString GlobalDateTimeDisplayFormat;
    QString OriginalShortDateFormat;
    QString OriginalLongTimeFormat;

signals:
    void Changed();

private:
    struct TValue {
        int Int = 0;
        QString Text;
    };
    using TValues = std::array<TValue, UPreferencesKeys::kValueCount>;
    struct TOverlay {
        int Index;
        int Int;
        QString Text;
        bool IsText;
    };

    static void Assign(TValues& values, vcl::TFont* fonts, int index, int value);
    void Refresh();
    void ReadSection(const rtl::TIniFile& ini, const char* section);
    void ReadRadioGroup(const rtl::TIniFile& ini, const char* group);
    static void WriteSection(rtl::TIniFile& ini, const char* section, const TValues& values);
    static void WriteValues(rtl::TIniFile& ini, const TValues& values, const vcl::TFont* fonts);

    TValues FBase;     // the user's values: what the file gets
    TValues FValues;   // what reads see: FBase under the layer
    std::vector<TOverlay> FOverlay;
    vcl::TFont FFonts[5];
    // The file as the last load read it or the last save wrote it, and the values
    // it stood for: a save of those (made only when a save comes) is what this
    // copy did not change.
    std::unique_ptr<rtl::TIniFile> FIniRead;
    TValues FReadBase;
    vcl::TFont FReadFonts[5];
};

// The program's one store.
TPreferences& Prefs();

namespace UPreferences {

// The preferences file: the override the command line registers when it names
// one ("preffile="), else "default.ini" in the settings folder.
QString FileName();
// The command line's file name, read at every call (empty: none).
void SetFileNameOverride(const QString* fileName);

// Names of the two text side files in the settings folder.
extern const QString const_DefAddToLog;
extern const QString const_DefAutoReplaceFile;
// Their texts when the files are missing.
extern const QString kDefaultAddToLog;
extern const QString kDefaultAutoReplace;

// One font per section: face, colour, size and the four style flags; a key the
// section lacks keeps the font's present value.
void SaveFont(const QString& Section, rtl::TIniFile& IniFile, const vcl::TFont& Font);
void LoadFont(const QString& Section, const rtl::TIniFile& IniFile, vcl::TFont& Font);

} // namespace UPreferences

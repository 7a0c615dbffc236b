/*
 * Holds the preference values in memory and moves them between the store and an ini file. Setters
 * and Read change FBase, and Refresh then rebuilds FValues by laying the FOverlay entries over it;
 * Get and Choice see FValues, while saves take FBase. After a Read the caller has to call
 * MarkLoaded, because Read itself keeps no copy of the file. SaveChanges works from that copy to
 * tell what was changed here. Setting or reading values does not emit Changed, so listeners hear
 * nothing until NotifyChanged is called.
 */
#include "core/UPreferences.h"

#include <algorithm>

#include "core/UFunc_Files.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SharedFileSave.h"
#include "platform/rtl/SysUtils.h"

using UPreferencesKeys::TPrefKey;

namespace UPreferences {

const QString const_DefAddToLog = QStringLiteral("DefAddToLog.sql");
const QString const_DefAutoReplaceFile = QStringLiteral("DefAutoReplaceFile.br");
const QString kDefaultAddToLog = QStringLiteral("dbms_output.put_line('' || <cursor>);");
const QString kDefaultAutoReplace = QStringLiteral("s*f=select * from");

namespace {
// Points at the caller's string and takes no copy, so that string has to outlive its use here; a
// later change to its text shows at the next FileName call.
const QString* gFileNameOverride = nullptr;
}

QString FileName()
{
    if (gFileNameOverride && !gFileNameOverride->isEmpty()) return *gFileNameOverride;
    return UFunc::GetProgramSettingsDir() + QStringLiteral("default.ini");
}

void SetFileNameOverride(const QString* fileName)
{
    gFileNameOverride = fileName;
}

void SaveFont(const QString& Section, rtl::TIniFile& IniFile, const vcl::TFont& Font)
{
    IniFile.WriteString(Section, QStringLiteral("FontName"), Font.Name);
    IniFile.WriteInteger(Section, QStringLiteral("FontColor"), Font.Color);
    IniFile.WriteInteger(Section, QStringLiteral("FontSize"), Font.Size);
    IniFile.WriteBool(Section, QStringLiteral("FontStyleBold"), Font.Bold);
    IniFile.WriteBool(Section, QStringLiteral("FontStyleItalic"), Font.Italic);
    IniFile.WriteBool(Section, QStringLiteral("FontStyleUnderline"), Font.Underline);
    IniFile.WriteBool(Section, QStringLiteral("FontStyleStrikeOut"), Font.StrikeOut);
}

// A second Read without a Reset keeps the store's earlier font wherever a key is missing, unlike
// ReadSection, which falls back on the table's default.
void LoadFont(const QString& Section, const rtl::TIniFile& IniFile, vcl::TFont& Font)
{
    Font.Name = IniFile.ReadString(Section, QStringLiteral("FontName"), Font.Name);
    Font.Color = IniFile.ReadInteger(Section, QStringLiteral("FontColor"), Font.Color);
    Font.Size = IniFile.ReadInteger(Section, QStringLiteral("FontSize"), Font.Size);
    Font.Bold = IniFile.ReadBool(Section, QStringLiteral("FontStyleBold"), Font.Bold);
    Font.Italic = IniFile.ReadBool(Section, QStringLiteral("FontStyleItalic"), Font.Italic);
    Font.Underline = IniFile.ReadBool(Section, QStringLiteral("FontStyleUnderline"), Font.Underline);
    Font.StrikeOut = IniFile.ReadBool(Section, QStringLiteral("FontStyleStrikeOut"), Font.StrikeOut);
}

} // namespace UPreferences

using namespace UPreferences;

namespace {

// The index has to be below kKeyCount: the values after it have room in the store but no row in
// the table, which is why Assign tests the index first.
const TPrefKey& KeyAt(int index) { return UPreferencesKeys::Keys()[index]; }

// The fonts of a first start: those the window is designed with, at 13 pixels
// (10 points).
vcl::TFont DesignFont(const char* name, vcl::TColor color = vcl::clWindowText)
{
    vcl::TFont f;
    f.Name = QString::fromLatin1(name);
    f.Size = 10;
    f.Color = color;
    return f;
}

const QString kNls = QStringLiteral("UI NLS options");

} // namespace

// Built at the first call, when the constructor runs Reset. Reset copies the default texts defined
// at the top, so a first call from another unit's static initialiser could come before they exist.
TPreferences& Prefs()
{
    static TPreferences store;
    return store;
}

TPreferences::TPreferences()
{
    Reset();
}

TPreferences::~TPreferences() = default;

void TPreferences::Reset()
{
    for (int i = 0; i < UPreferencesKeys::kKeyCount; ++i) {
        const TPrefKey& k = KeyAt(i);
        // Numbers and texts share one TValue, so a text key gets 0 as its number. Defaults go in
        // as the table gives them, without Assign's clamping.
        FBase[i] = TValue{k.Type == UPreferencesKeys::ptString ? 0 : k.Default, k.DefaultString()};
    }
    // These three indexes lie past kKeyCount, where the loop above does not reach.
    FBase[UPreferencesKeys::ixSynMemoAddToLog] = TValue{0, kDefaultAddToLog};
    FBase[UPreferencesKeys::ixMUIEditorAutoReplace] = TValue{0, kDefaultAutoReplace};
    FBase[UPreferencesKeys::ixCBPortableMode] = TValue{};
    FFonts[pfParamCompletion] = DesignFont("Arial");
    FFonts[pfTreeViewDemo] = DesignFont("Microsoft Sans Serif");
    FFonts[pfDBGridDemo] = DesignFont("Microsoft Sans Serif");
    FFonts[pfDBGridDemoTitle] = DesignFont("Microsoft Sans Serif");
    // The loop above bypasses Assign, which ties the editor font's colour to its key, so the
    // colour has to be given with the font here.
    FFonts[pfSynMemoDemo] = DesignFont("Courier New", vcl::clNavy);
    FOverlay.clear();
    // Without a remembered file the next SaveChanges starts from the file it is given.
    FIniRead.reset();
    // The system's formats before the preferences change them.
    OriginalShortDateFormat = rtl::FormatSettings().ShortDateFormat;
    OriginalLongTimeFormat = rtl::FormatSettings().LongTimeFormat;
    GlobalDateDisplayFormat.clear();
    GlobalTimeDisplayFormat.clear();
    GlobalDateTimeDisplayFormat.clear();
    // The layer was emptied above, so a plain copy gives what Refresh would.
    FValues = FBase;
}

// Applies the rules for one number to whichever array is passed: FBase with the fonts for a real
// change, FValues with null for the layer. An index past the table skips the key rules; there only
// the portable switch is reduced to 0 or 1.
void TPreferences::Assign(TValues& values, vcl::TFont* fonts, int index, int value)
{
    if (index < UPreferencesKeys::kKeyCount) {
        const TPrefKey& k = KeyAt(index);
        if (k.IsRadio()) {
            // One choice per group: choosing a member clears the others;
            // clearing the chosen one leaves the group without a choice (a file
            // read always gives it one).
            if (!value) {
                // Only this member is cleared, so passing 0 for a member that was not chosen
                // leaves the group's choice alone.
                values[index].Int = 0;
                return;
            }
            for (int i = 0; i < UPreferencesKeys::kKeyCount; ++i)
                if (KeyAt(i).IsRadio() && qstrcmp(KeyAt(i).Group, k.Group) == 0) values[i].Int = 0;
            values[index].Int = 1;
            return;
        }
        switch (k.Type) {
        case UPreferencesKeys::ptBool: value = value ? 1 : 0; break;
        case UPreferencesKeys::ptInt:
            // The list is checked only for a key without a range. With a range of 1 to 100, 250
            // becomes 100; with a list of three items, 2 stays and 3 becomes -1.
            if (k.HasRange()) value = std::clamp(value, k.Min, k.Max);
            else if (k.Items && (value < 0 || value >= int(k.ItemList().size()))) value = -1;
            break;
        default: break;
        }
        // The colour is kept twice, in the key and in the font, and both are saved, so they have
        // to change together.
        if (index == UPreferencesKeys::ixPanelEditorFontColor && fonts) fonts[pfSynMemoDemo].Color = value;
    } else if (index == UPreferencesKeys::ixCBPortableMode) {
        value = value ? 1 : 0;
    }
    values[index].Int = value;
}

// Searches FValues, so a member chosen by the layer counts. The argument has to be a table key;
// for a bool key outside any group the result is null, because IsRadio rejects the empty group
// name.
const TPrefKey* TPreferences::Choice(Pref::TKey<bool> member) const
{
    const char* group = KeyAt(member.Index).Group;
    for (int i = 0; i < UPreferencesKeys::kKeyCount; ++i)
        if (FValues[i].Int && KeyAt(i).IsRadio() && qstrcmp(KeyAt(i).Group, group) == 0) return &KeyAt(i);
    return nullptr;
}

// Where the layer covers the same key, Refresh puts the layer's value back on top, so Get shows
// the new value only after ClearOverlay.
void TPreferences::SetIntAt(int index, int value)
{
    Assign(FBase, FFonts, index, value);
    Refresh();
}

void TPreferences::SetTextAt(int index, const QString& value)
{
    FBase[index].Text = value;
    Refresh();
}

// Entries are appended, not replaced, and Refresh applies them in order, so the last one for an
// index wins. The value is kept raw and passes through Assign at each Refresh.
void TPreferences::SetOverlay(int index, int value)
{
    FOverlay.push_back({index, value, QString(), false});
    Refresh();
}

void TPreferences::SetOverlayText(int index, const QString& value)
{
    FOverlay.push_back({index, 0, value, true});
    Refresh();
}

void TPreferences::ClearOverlay()
{
    FOverlay.clear();
    Refresh();
}

// Has to follow every change to FBase or FOverlay, or Get goes on returning the old value.
// Starting again from FBase is what lets a cleared layer vanish without trace.
void TPreferences::Refresh()
{
    FValues = FBase;
    for (const TOverlay& o : FOverlay) {
        // Fonts have no layer and are saved as they stand, so null is passed to keep a layered
        // editor colour out of FFonts and thus out of the file.
        if (o.IsText) FValues[o.Index].Text = o.Text;
        else Assign(FValues, nullptr, o.Index, o.Int);
    }
}

// --- the file ------------------------------------------------------------------

void TPreferences::ReadRadioGroup(const rtl::TIniFile& ini, const char* group)
{
    // The last member reading true wins; when none does (an old or hand-edited
    // file) the group's default member is chosen, so a choice always exists.
    int winner = -1;
    int fallback = -1;
    for (int i = 0; i < UPreferencesKeys::kKeyCount; ++i) {
        const TPrefKey& k = KeyAt(i);
        if (!k.IsRadio() || qstrcmp(k.Group, group) != 0) continue;
        if (k.Default) fallback = i;
        // A member the file lacks reads as its default. If the file holds A as true and lacks the
        // default member B, which stands later in the table, B reads true and wins.
        if (ini.ReadBool(k.SectionName(), k.KeyName(), k.Default != 0)) winner = i;
    }
    if (winner < 0) winner = fallback;
    // A group with neither a true member nor a default one stays as it was.
    if (winner >= 0) Assign(FBase, FFonts, winner, 1);
}

// Fills FBase only, so a Refresh has to follow; Read does one at its end.
void TPreferences::ReadSection(const rtl::TIniFile& ini, const char* section)
{
    const QString s = QString::fromLatin1(section);
    const char* groupDone = nullptr;
    for (int i = 0; i < UPreferencesKeys::kKeyCount; ++i) {
        const TPrefKey& k = KeyAt(i);
        if (qstrcmp(k.Section, section) != 0) continue;
        if (k.Flags & (UPreferencesKeys::pfWriteOnly | UPreferencesKeys::pfCode)) continue;
        // The first member met settles the whole group, and groupDone keeps the members after it
        // from reading the group again.
        if (k.IsRadio()) {
            // A group's members stand together in the table.
            if (!groupDone || qstrcmp(groupDone, k.Group) != 0) ReadRadioGroup(ini, k.Group);
            groupDone = k.Group;
            continue;
        }
        switch (k.Type) {
        // Passing through Assign brings a number edited by hand into its range or list, just like
        // one set by the program.
        case UPreferencesKeys::ptBool: Assign(FBase, FFonts, i, ini.ReadBool(s, k.KeyName(), k.Default != 0)); break;
        case UPreferencesKeys::ptInt:
        case UPreferencesKeys::ptColor: Assign(FBase, FFonts, i, ini.ReadInteger(s, k.KeyName(), k.Default)); break;
        // Assign handles numbers only, so a text goes straight into FBase.
        case UPreferencesKeys::ptString: FBase[i].Text = ini.ReadString(s, k.KeyName(), k.DefaultString()); break;
        }
    }
}

void TPreferences::Read(const rtl::TIniFile& ini)
{
    for (const char* s : {"Oracle Connection", "Oracle Options", "Oracle Compiler", "Oracle Output", "Oracle Statistics",
                          "Toolbar", "User Interface Options", "User Interface Editor", "Code Assistant",
                          "Parameters Completion"})
        ReadSection(ini, s);
    LoadFont(QString::fromLatin1(UPreferencesKeys::FontSections[0]), ini, FFonts[pfParamCompletion]);
    // "UI Fonts": the fonts, then the colours (the editor font colour is the
    // editor font's colour).
    for (int i = 1; i < 5; ++i) LoadFont(QString::fromLatin1(UPreferencesKeys::FontSections[i]), ini, FFonts[i]);
    // Has to come after the fonts: Assign copies the colour key into the editor font, replacing
    // the FontColor that LoadFont has just read.
    ReadSection(ini, "UI Fonts");

    // The date and time formats: a choice outside the list keeps the present one,
    // and the user's mask is read only with its choice.
    switch (ini.ReadInteger(kNls, QStringLiteral("NLSDate"), 2)) {
    case 1:
        FBase[UPreferencesKeys::ixNLSDate].Int = 1;
        FBase[UPreferencesKeys::ixNLSDateUserValue].Text = ini.ReadString(kNls, QStringLiteral("NLSDateUserValue"), QString());
        break;
    case 2: FBase[UPreferencesKeys::ixNLSDate].Int = 2; break;
    case 3: FBase[UPreferencesKeys::ixNLSDate].Int = 3; break;
    default: break;
    }
    // A missing key counts as 2. Unlike the date, 3 is no choice here and changes nothing in this
    // switch.
    switch (ini.ReadInteger(kNls, QStringLiteral("NLSTime"), 2)) {
    case 1:
        FBase[UPreferencesKeys::ixNLSTime].Int = 1;
        FBase[UPreferencesKeys::ixNLSTimeUserValue].Text = ini.ReadString(kNls, QStringLiteral("NLSTimeUserValue"), QString());
        break;
    case 2: FBase[UPreferencesKeys::ixNLSTime].Int = 2; break;
    default: break;
    }
    for (const char* s : {"UI NLS options", "Objects", "Program Window", "Test Window", "Table editor", "SQL Window",
                          "Find DB Objects", "Backup Files", "Files Format", "Export", "Printing",
                          "Check online updates interval"})
        ReadSection(ini, s);
    // Read by name whatever their flags, since ReadSection passes over keys marked pfWriteOnly or
    // pfCode.
    for (Pref::TKey<QString> k : {Pref::PanelLatestUpdate, Pref::RefreshDelays}) {
        const TPrefKey& key = KeyAt(k.Index);
        FBase[k.Index].Text = ini.ReadString(key.SectionName(), key.KeyName(), key.DefaultString());
    }
    // Until this point Get still returns the values from before the load; now they appear
    // together, with the layer on top.
    Refresh();
}

void TPreferences::WriteSection(rtl::TIniFile& ini, const char* section, const TValues& values)
{
    const QString s = QString::fromLatin1(section);
    for (int i = 0; i < UPreferencesKeys::kKeyCount; ++i) {
        const TPrefKey& k = KeyAt(i);
        if (qstrcmp(k.Section, section) != 0) continue;
        if (k.Flags & (UPreferencesKeys::pfReadOnly | UPreferencesKeys::pfCode)) continue;
        const TValue& v = values[i];
        switch (k.Type) {
        case UPreferencesKeys::ptBool: ini.WriteBool(s, k.KeyName(), v.Int != 0); break;
        case UPreferencesKeys::ptInt:
            // The -1 that Assign stores for no choice goes out as 0 when the key is flagged, and
            // as -1 otherwise.
            ini.WriteInteger(s, k.KeyName(), (k.Flags & UPreferencesKeys::pfNonNegative) ? std::max(0, v.Int) : v.Int);
            break;
        case UPreferencesKeys::ptColor: ini.WriteInteger(s, k.KeyName(), v.Int); break;
        case UPreferencesKeys::ptString: ini.WriteString(s, k.KeyName(), v.Text); break;
        }
    }
}

void TPreferences::Write(rtl::TIniFile& ini) const
{
    WriteValues(ini, FBase, FFonts);
}

// Takes values and fonts as arguments so that SaveChanges can write both the present state and the
// one remembered at the last load by the same rules.
void TPreferences::WriteValues(rtl::TIniFile& ini, const TValues& values, const vcl::TFont* fonts)
{
    for (const char* s : {"Oracle Connection", "Oracle Options", "Oracle Compiler", "Oracle Output",
                          "Oracle Statistics", "Toolbar", "User Interface Options", "User Interface Editor",
                          "Code Assistant"})
        WriteSection(ini, s, values);
    {
        // The hint font is written between the delay and the colour.
        const QString s = QStringLiteral("Parameters Completion");
        ini.WriteBool(s, QStringLiteral("CBParametersCompletionAutomaticallyActivated"),
                      values[UPreferencesKeys::ixCBParametersCompletionAutomaticallyActivated].Int != 0);
        ini.WriteInteger(s, QStringLiteral("SEParametersCompletionDelay"),
                         values[UPreferencesKeys::ixSEParametersCompletionDelay].Int);
        SaveFont(QString::fromLatin1(UPreferencesKeys::FontSections[0]), ini, fonts[pfParamCompletion]);
        WriteSection(ini, "Parameters Completion", values);
    }
    {
        // The style and the grid style before the fonts, the colours after them.
        const QString s = QStringLiteral("UI Fonts");
        for (int i : {int(UPreferencesKeys::ixCBAppStyle), int(UPreferencesKeys::ixRBGridFlatStyle),
                      int(UPreferencesKeys::ixRBGridSolidStyle), int(UPreferencesKeys::ixRBGrid3DStyle)})
            ini.WriteInteger(s, KeyAt(i).KeyName(), std::max(0, values[i].Int));
        // Starts at 1 because font 0 went out with the parameter completion settings.
        for (int i = 1; i < 5; ++i) SaveFont(QString::fromLatin1(UPreferencesKeys::FontSections[i]), ini, fonts[i]);
        WriteSection(ini, "UI Fonts", values);
    }
    // A value other than 1, 2 or 3 writes nothing here, so a number already in the ini stays.
    switch (values[UPreferencesKeys::ixNLSDate].Int) {
    case 1:
        ini.WriteInteger(kNls, QStringLiteral("NLSDate"), 1);
        ini.WriteString(kNls, QStringLiteral("NLSDateUserValue"), values[UPreferencesKeys::ixNLSDateUserValue].Text);
        break;
    case 2:
    case 3: ini.WriteInteger(kNls, QStringLiteral("NLSDate"), values[UPreferencesKeys::ixNLSDate].Int); break;
    default: break;
    }
    switch (values[UPreferencesKeys::ixNLSTime].Int) {
    case 1:
        ini.WriteInteger(kNls, QStringLiteral("NLSTime"), 1);
        ini.WriteString(kNls, QStringLiteral("NLSTimeUserValue"), values[UPreferencesKeys::ixNLSTimeUserValue].Text);
        break;
    case 2: ini.WriteInteger(kNls, QStringLiteral("NLSTime"), 2); break;
    default: break;
    }
    WriteSection(ini, "UI NLS options", values);
    for (const char* s : {"Objects", "Program Window", "Test Window", "SQL Window", "Find DB Objects", "Table editor",
                          "Backup Files", "Files Format", "Export", "Printing", "Check online updates interval"})
        WriteSection(ini, s, values);
}

// Call it right after Read. A value altered in between would pass for a loaded one, and
// SaveChanges would let another copy's value win over it.
void TPreferences::MarkLoaded(const rtl::TIniFile& read)
{
    FIniRead = std::make_unique<rtl::TIniFile>(read);
    FReadBase = FBase;
    for (int i = 0; i < 5; ++i) FReadFonts[i] = FFonts[i];
}

void TPreferences::SaveChanges(const QString& fileName)
{
    // The remembered state is of use only for the file it came from. For another file, or with
    // nothing loaded, the file's own content serves as the starting point.
    const bool known = FIniRead && FIniRead->FileName() == fileName;
    const rtl::TIniFile read = known ? *FIniRead : rtl::TIniFile(fileName);
    // What a save of the values as loaded would write: a key whose value still
    // gives this is written only where the file still holds what was read.
    rtl::TIniFile unchanged = read;
    // Writing the loaded values shows what the load itself altered. If the file holds 250 and the
    // range ends at 100, both this image and the new one hold 100, so the clamping does not count
    // as a change made here.
    if (known) WriteValues(unchanged, FReadBase, FReadFonts);
    // Starting from the content read carries along the keys that the table does not know.
    rtl::TIniFile ini = read;
    Write(ini);
    rtl::SaveIniChanges(read, unchanged, ini);
    // The values now stand for this save; a key another copy kept its value for
    // still counts as unchanged here.
    MarkLoaded(ini);
}

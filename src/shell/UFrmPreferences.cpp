#include "shell/UFrmPreferences.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

#include "core/UDM.h"
#include "core/UDM_Pref.h"
#include "core/UFunc.h"
#include "platform/dac/OraAccess.h"
#include "shell/UCommandLine.h"
#include "core/UFunc_DataHelpers.h"
#include "platform/rtl/SharedFileSave.h"
#include "core/UFunc_Strings.h"
#include "platform/dac/OraServerEnumerator.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"
#include "platform/rtl/DamagedFiles.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/vcl/ExtCtrls.h"
#include "shell/UFrmMain.h"
#include "shell/UPreferencesKeys.h"
#include "sqlwindows/UFrmConfigRefreshGridDataSet.h"

using UPreferencesKeys::TPrefKey;

TFrmPreferences* FrmPreferences = nullptr;

namespace UFrmPreferences {

const QString const_DefAddToLog = QStringLiteral("DefAddToLog.sql");
const QString const_DefAutoReplaceFile = QStringLiteral("DefAutoReplaceFile.br");

namespace {
const QString kPortable = QStringLiteral("portable.ini");
const QString kHotKeysFile = QStringLiteral("MT_HotKeys.xml");
const QString kObjectsFile = QStringLiteral("MT_Objects.xml");
const QString kFilesExtFile = QStringLiteral("MT_FilesExtAndPaths.xml");
const QString kDefaultIni = QStringLiteral("default.ini");
} // namespace

QString GetPreferencesFileName()
{
    if (!CmdLineParams.PrefFile.isEmpty()) return CmdLineParams.PrefFile;
    return UFunc::GetProgramSettingsDir() + kDefaultIni;
}

QString GetIsPortableFileName()
{
    return QDir(UFunc::GetProgramDir()).filePath(kPortable);
}

bool IsPortableApplication()
{
    return QFileInfo::exists(GetIsPortableFileName());
}

QString GetHotKeysFileName()
{
    return UFunc::GetProgramSettingsDir() + kHotKeysFile;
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

void LoadFont(const QString& Section, rtl::TIniFile& IniFile, vcl::TFont& Font)
{
    Font.Name = IniFile.ReadString(Section, QStringLiteral("FontName"), Font.Name);
    Font.Color = IniFile.ReadInteger(Section, QStringLiteral("FontColor"), Font.Color);
    Font.Size = IniFile.ReadInteger(Section, QStringLiteral("FontSize"), Font.Size);
    Font.Bold = IniFile.ReadBool(Section, QStringLiteral("FontStyleBold"), Font.Bold);
    Font.Italic = IniFile.ReadBool(Section, QStringLiteral("FontStyleItalic"), Font.Italic);
    Font.Underline = IniFile.ReadBool(Section, QStringLiteral("FontStyleUnderline"), Font.Underline);
    Font.StrikeOut = IniFile.ReadBool(Section, QStringLiteral("FontStyleStrikeOut"), Font.StrikeOut);
}

} // namespace UFrmPreferences

using namespace UFrmPreferences;

namespace {

// The folder-icon choices: caption and image index.
struct TIconChoice { const char* Caption; int ImageIndex; };
const TIconChoice kObjectIcons[] = {
    {"Folder", 0}, {"Blue folder", 72}, {"Green folder", 73}, {"Red folder", 74}, {"Timer", 25},
    {"Trash", 9}, {"Table", 2}, {"Trigger", 4}, {"Function", 5}, {"Package", 6}, {"Settings", 10},
    {"Heart", 18}, {"Yellow point", 16}, {"Red point", 15}, {"Silver point", 14}, {"Green point", 13},
    {"Blue point", 12}, {"Black point", 11}, {"Yellow flag", 23}, {"Red  flag", 22}, {"Green flag", 21},
    {"Blue flag", 20}, {"Black flag", 19},
};

const QString kLogScriptDefault = QStringLiteral("dbms_output.put_line('' || <cursor>);");
const QString kLogScriptControl = QStringLiteral("SynMemoAddToLog");
const QString kAutoReplaceDefault = QStringLiteral("s*f=select * from");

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

template <class T>
T* Named(QWidget* owner, T* widget, const QString& name)
{
    widget->setObjectName(name);
    if (widget->parent() != owner) widget->setParent(owner);
    widget->hide();   // laid out on the dialog's pages later; the value lives here
    return widget;
}

} // namespace

TFrmPreferences::TFrmPreferences(QWidget* parent) : TBaseForm(parent)
{
    setObjectName(QStringLiteral("FrmPreferences"));
    CreateKeyControls();
    CBAlwaysAddOwner = qobject_cast<QCheckBox*>(FControls.value(QStringLiteral("CBAlwaysAddOwner")));
    CBAlwaysAddOwner->setText(QStringLiteral("Always add owner name"));
    CBOracleHome = qobject_cast<QComboBox*>(FControls.value(QStringLiteral("CBOracleHome")));
    CBOCILibrary = qobject_cast<QComboBox*>(FControls.value(QStringLiteral("CBOCILibrary")));

    CBPortableMode = Named(this, new QCheckBox(QStringLiteral("Portable mode*")), QStringLiteral("CBPortableMode"));
    MUIEditorAutoReplace = Named(this, new QPlainTextEdit(), QStringLiteral("MUIEditorAutoReplace"));
    ENLSDate = Named(this, new QLineEdit(), QStringLiteral("ENLSDate"));
    ENLSTime = Named(this, new QLineEdit(), QStringLiteral("ENLSTime"));
    RBNLSDateUserDef = Named(this, new QRadioButton(QStringLiteral("User defined")), QStringLiteral("RBNLSDateUserDef"));
    RBNLSDateWindowsFormat = Named(this, new QRadioButton(QStringLiteral("Windows format")), QStringLiteral("RBNLSDateWindowsFormat"));
    RBNLSDateOracleFormat = Named(this, new QRadioButton(QStringLiteral("Oracle format")), QStringLiteral("RBNLSDateOracleFormat"));
    RBNLSTimeUserDef = Named(this, new QRadioButton(QStringLiteral("User defined")), QStringLiteral("RBNLSTimeUserDef"));
    RBNLSTimeWindowsFormat = Named(this, new QRadioButton(QStringLiteral("Windows format")), QStringLiteral("RBNLSTimeWindowsFormat"));
    for (auto [group, buttons] : {std::pair{QStringLiteral("nlsdate"), QList<QRadioButton*>{RBNLSDateUserDef, RBNLSDateWindowsFormat, RBNLSDateOracleFormat}},
                                  std::pair{QStringLiteral("nlstime"), QList<QRadioButton*>{RBNLSTimeUserDef, RBNLSTimeWindowsFormat}}}) {
        auto* g = new QButtonGroup(this);
        for (QRadioButton* b : buttons) g->addButton(b);
        FRadioGroups.insert(group, g);
    }
    PanelLatestUpdate = qobject_cast<QLabel*>(FControls.value(QStringLiteral("PanelLatestUpdate")));
    bParamCompletionSelectFont = Named(this, new QPushButton(), QStringLiteral("bParamCompletionSelectFont"));

    CBObjectsIcons = Named(this, new QComboBox(), QStringLiteral("CBObjectsIcons"));
    for (const TIconChoice& c : kObjectIcons) CBObjectsIcons->addItem(QString::fromLatin1(c.Caption), c.ImageIndex);
    CBObjectsIcons->setMaxVisibleItems(15);
    connect(CBObjectsIcons, &QComboBox::currentIndexChanged, this, &TFrmPreferences::CBObjectsIconsChange);

    for (QWidget* w : {static_cast<QWidget*>(CBPortableMode),
                       static_cast<QWidget*>(MUIEditorAutoReplace), static_cast<QWidget*>(ENLSDate),
                       static_cast<QWidget*>(ENLSTime), static_cast<QWidget*>(RBNLSDateUserDef),
                       static_cast<QWidget*>(RBNLSDateWindowsFormat), static_cast<QWidget*>(RBNLSDateOracleFormat),
                       static_cast<QWidget*>(RBNLSTimeUserDef), static_cast<QWidget*>(RBNLSTimeWindowsFormat),
                       static_cast<QWidget*>(CBObjectsIcons)})
        FControls.insert(w->objectName(), w);

    RBSingleSession = Bound<QRadioButton>("RBSingleSession");
    RBDualSession = Bound<QRadioButton>("RBDualSession");
    RBMultiSession = Bound<QRadioButton>("RBMultiSession");
    ENLS_DATE_FORMAT = Bound<QLineEdit>("ENLS_DATE_FORMAT");
    CBShowTheConnectionWindowAtTheStartOfTheApplication = Bound<QCheckBox>("CBShowTheConnectionWindowAtTheStartOfTheApplication");
    CBStartWindow = Bound<QComboBox>("CBStartWindow");
    RBShowSaveDialogForEveryScriptWindow = Bound<QRadioButton>("RBShowSaveDialogForEveryScriptWindow");
    RBCloseTheApplicationImmediatelyWithoutAnySaving = Bound<QRadioButton>("RBCloseTheApplicationImmediatelyWithoutAnySaving");
    RBSaveSessionWithoutSaveDialog = Bound<QRadioButton>("RBSaveSessionWithoutSaveDialog");
    RBShowDecisionDialog = Bound<QRadioButton>("RBShowDecisionDialog");
    CBSaveWindowScript = Bound<QCheckBox>("CBSaveWindowScript");
    CBBackupSaveOnTimeInterval = Bound<QCheckBox>("CBBackupSaveOnTimeInterval");
    SEBackupTimeInterval = Bound<QSpinBox>("SEBackupTimeInterval");
    CBPingSessionEvery = Bound<QCheckBox>("CBPingSessionEvery");
    SEPingSessionEvery = Bound<QSpinBox>("SEPingSessionEvery");
    CBCodeAssistantDescribeUsersTables = Bound<QCheckBox>("CBCodeAssistantDescribeUsersTables");
    CBCodeAssistantDescribeUsersViews = Bound<QCheckBox>("CBCodeAssistantDescribeUsersViews");
    CBCodeAssistantDescribeUsersMaterializedViews = Bound<QCheckBox>("CBCodeAssistantDescribeUsersMaterializedViews");
    CBCodeAssistantDescribeUsersSequences = Bound<QCheckBox>("CBCodeAssistantDescribeUsersSequences");
    CBCodeAssistantDescribeUsersFunctions = Bound<QCheckBox>("CBCodeAssistantDescribeUsersFunctions");
    CBCodeAssistantDescribeUsersProcedures = Bound<QCheckBox>("CBCodeAssistantDescribeUsersProcedures");
    CBCodeAssistantDescribeUsersPackages = Bound<QCheckBox>("CBCodeAssistantDescribeUsersPackages");
    CBCodeAssistantDescribeUsersSynonyms = Bound<QCheckBox>("CBCodeAssistantDescribeUsersSynonyms");
    CBCodeAssistantDescribeUsersTypes = Bound<QCheckBox>("CBCodeAssistantDescribeUsersTypes");

    // Until a file is read the controls hold the defaults of their keys.
    for (int i = 0; i < UPreferencesKeys::KeyCount(); ++i) {
        const TPrefKey& k = UPreferencesKeys::Keys()[i];
        if (!k.Control || (k.Flags & (UPreferencesKeys::pfCode | UPreferencesKeys::pfWriteOnly))) continue;
        switch (k.Type) {
        case UPreferencesKeys::ptBool: if (k.Default) SetChecked(k.ControlName(), true); break;
        case UPreferencesKeys::ptInt: SetValue(k.ControlName(), k.Default); break;
        case UPreferencesKeys::ptColor: SetColor(k.ControlName(), k.Default); break;
        case UPreferencesKeys::ptString: SetText(k.ControlName(), k.DefaultString()); break;
        }
    }
    RBNLSDateWindowsFormat->setChecked(true);
    RBNLSTimeWindowsFormat->setChecked(true);

    FFonts[pfParamCompletion] = DesignFont("Arial");
    FFonts[pfTreeViewDemo] = DesignFont("Microsoft Sans Serif");
    FFonts[pfDBGridDemo] = DesignFont("Microsoft Sans Serif");
    FFonts[pfDBGridDemoTitle] = DesignFont("Microsoft Sans Serif");
    FFonts[pfSynMemoDemo] = DesignFont("Courier New", vcl::clNavy);
    for (int i = 0; i < 5; ++i) ApplyFontToControl(TPrefFont(i));

    // The system's formats before the preferences change them.
    OriginalShortDateFormat = rtl::FormatSettings().ShortDateFormat;
    OriginalLongTimeFormat = rtl::FormatSettings().LongTimeFormat;
    FHeldTexts.insert(kLogScriptControl, QString());
    CreateFrame();
}

template <class T>
T* TFrmPreferences::Bound(const char* name) const
{
    T* w = qobject_cast<T*>(Control(QString::fromLatin1(name)));
    if (!w) throw rtl::Exception(QStringLiteral("\"%1\" is of another kind").arg(QString::fromLatin1(name)));
    return w;
}

TFrmPreferences::~TFrmPreferences()
{
    if (FrmPreferences == this)
        FrmPreferences = nullptr;
}

void TFrmPreferences::CreateKeyControls()
{
    // Each control is made with its parent: reparenting a parentless widget costs more.
    for (int i = 0; i < UPreferencesKeys::KeyCount(); ++i) {
        const TPrefKey& k = UPreferencesKeys::Keys()[i];
        const QString name = k.ControlName();
        if (name.isEmpty() || FControls.contains(name)) continue;
        QWidget* w = nullptr;
        if (name.startsWith(QLatin1String("Panel")) && k.Type == UPreferencesKeys::ptColor) {
            w = new vcl::TColorPanel(this);
        } else if (name.startsWith(QLatin1String("RG"))) {
            auto* rg = new vcl::TRadioGroup(this);
            rg->SetItems(k.ItemList());
            w = rg;
        } else if (name.startsWith(QLatin1String("RB"))) {
            auto* rb = new QRadioButton(this);
            const QString group = QString::fromLatin1(k.Group);
            QButtonGroup*& g = FRadioGroups[group];
            if (!g) g = new QButtonGroup(this);
            g->addButton(rb);
            w = rb;
        } else if (name.startsWith(QLatin1String("SE"))) {
            auto* se = new QSpinBox(this);
            se->setRange(k.Min, k.Max);
            w = se;
        } else if (k.Type == UPreferencesKeys::ptBool) {
            w = new QCheckBox(this);
        } else if (name.startsWith(QLatin1String("CB"))) {
            auto* cb = new QComboBox(this);
            cb->addItems(k.ItemList());
            // The client library choice is never shown before the pages: it is
            // made editable with them (costly: a line edit and a completer).
            if (name == QLatin1String("CBOCILibrary")) FHeldTexts.insert(name, QString());
            else cb->setEditable(k.Type == UPreferencesKeys::ptString);
            w = cb;
        } else if (name.startsWith(QLatin1String("Panel"))) {
            w = new QLabel(this);
        } else {
            w = new QLineEdit(this);
        }
        Named(this, w, name);
        FControls.insert(name, w);
    }
}

// --- typed access --------------------------------------------------------

QWidget* TFrmPreferences::Control(const QString& name) const
{
    QWidget* w = FControls.value(name);
    if (!w) throw rtl::Exception(QStringLiteral("Unknown preference control \"%1\"").arg(name));
    return w;
}

bool TFrmPreferences::Checked(const QString& name) const
{
    if (auto* b = qobject_cast<QAbstractButton*>(Control(name))) return b->isChecked();
    throw rtl::Exception(QStringLiteral("\"%1\" is no check box").arg(name));
}

void TFrmPreferences::SetChecked(const QString& name, bool value)
{
    if (auto* b = qobject_cast<QAbstractButton*>(Control(name))) {
        b->setChecked(value);
        return;
    }
    throw rtl::Exception(QStringLiteral("\"%1\" is no check box").arg(name));
}

int TFrmPreferences::Value(const QString& name) const
{
    QWidget* w = Control(name);
    if (auto* se = qobject_cast<QSpinBox*>(w)) return se->value();
    if (auto* cb = qobject_cast<QComboBox*>(w)) return cb->currentIndex();
    if (auto* rg = qobject_cast<vcl::TRadioGroup*>(w)) return rg->ItemIndex();
    throw rtl::Exception(QStringLiteral("\"%1\" holds no number").arg(name));
}

void TFrmPreferences::SetValue(const QString& name, int value)
{
    QWidget* w = Control(name);
    if (auto* se = qobject_cast<QSpinBox*>(w)) {
        se->setValue(value);   // clamped into the spin box's range
    } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
        cb->setCurrentIndex(value >= 0 && value < cb->count() ? value : -1);
    } else if (auto* rg = qobject_cast<vcl::TRadioGroup*>(w)) {
        rg->SetItemIndex(value);
    } else {
        throw rtl::Exception(QStringLiteral("\"%1\" holds no number").arg(name));
    }
}

vcl::TColor TFrmPreferences::Color(const QString& name) const
{
    if (auto* p = qobject_cast<vcl::TColorPanel*>(Control(name))) return p->Color();
    throw rtl::Exception(QStringLiteral("\"%1\" holds no colour").arg(name));
}

void TFrmPreferences::SetColor(const QString& name, vcl::TColor value)
{
    auto* p = qobject_cast<vcl::TColorPanel*>(Control(name));
    if (!p) throw rtl::Exception(QStringLiteral("\"%1\" holds no colour").arg(name));
    p->SetColor(value);
    // The demo controls show the look the colours give.
    auto paint = [value](QWidget* w, QPalette::ColorRole role) {
        QPalette pal = w->palette();
        pal.setColor(role, vcl::ColorToQColor(value));
        w->setPalette(pal);
    };
    // (They exist once the pages do, and take the colours then.)
    if (name == QLatin1String("PanelBrowserBackgroundColor")) {
        if (TreeViewDemo) paint(TreeViewDemo, QPalette::Base);
    } else if (name == QLatin1String("PanelGridBackgroundColor")) {
        if (DBGridDemo) paint(DBGridDemo, QPalette::Base);
    } else if (name == QLatin1String("PanelEditorBackgroundColor")) {
        if (SynMemoDemo) SynMemoDemo->setPaper(vcl::ColorToQColor(value));
    } else if (name == QLatin1String("PanelEditorFontColor")) {
        SetSynMemoDemoFontColor(value);
    }
}

QString TFrmPreferences::Text(const QString& name) const
{
    if (auto held = FHeldTexts.constFind(name); held != FHeldTexts.cend()) return *held;
    QWidget* w = Control(name);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* cb = qobject_cast<QComboBox*>(w)) return cb->currentText();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText();
    if (auto* s = qobject_cast<editor::TSyntaxMemo*>(w)) return s->Text();
    throw rtl::Exception(QStringLiteral("\"%1\" holds no text").arg(name));
}

void TFrmPreferences::SetText(const QString& name, const QString& value)
{
    if (auto held = FHeldTexts.find(name); held != FHeldTexts.end()) {
        *held = value;
        return;
    }
    QWidget* w = Control(name);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(value);
    else if (auto* cb = qobject_cast<QComboBox*>(w)) cb->setCurrentText(value);
    else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(value);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->setPlainText(value);
    else if (auto* s = qobject_cast<editor::TSyntaxMemo*>(w)) s->SetText(value);
    else throw rtl::Exception(QStringLiteral("\"%1\" holds no text").arg(name));
}

void TFrmPreferences::SetFont(TPrefFont which, const vcl::TFont& font)
{
    FFonts[which] = font;
    ApplyFontToControl(which);
}

void TFrmPreferences::ApplyFontToControl(TPrefFont which)
{
    const vcl::TFont& f = FFonts[which];
    const QFont q = vcl::FontToQFont(f);
    switch (which) {
    case pfParamCompletion: bParamCompletionSelectFont->setFont(q); break;
    case pfTreeViewDemo: if (TreeViewDemo) TreeViewDemo->setFont(q); break;
    case pfDBGridDemo: if (DBGridDemo) DBGridDemo->setFont(q); break;
    case pfDBGridDemoTitle: if (DBGridDemo) DBGridDemo->SetTitleFont(q); break;
    case pfSynMemoDemo: if (SynMemoDemo) SynMemoDemo->SetFont(q); break;
    }
}

void TFrmPreferences::SelectObjectsIcon(int imageIndex)
{
    const int item = CBObjectsIcons->findData(imageIndex);
    if (item < 0) return;
    const QSignalBlocker block(CBObjectsIcons);
    CBObjectsIcons->setCurrentIndex(item);
}

void TFrmPreferences::CBObjectsIconsChange(int index)
{
    if (!DM_Pref || index < 0) return;
    db::TMemTableEh* t = DM_Pref->MT_Objects;
    if (!t->Active() || t->IsEmpty()) return;
    t->Edit();
    t->FieldByName(QStringLiteral("ImgInd"))->SetAsInteger(CBObjectsIcons->itemData(index).toInt());
    t->Post();
}

// --- the file --------------------------------------------------------------

void TFrmPreferences::ReadRadioGroup(rtl::TIniFile& ini, const QString& section, const QString& group)
{
    // The last radio reading true wins; when none does (an old or hand-edited
    // file) the group's default radio is checked, so a choice always exists.
    QAbstractButton* winner = nullptr;
    QAbstractButton* fallback = nullptr;
    for (int i = 0; i < UPreferencesKeys::KeyCount(); ++i) {
        const TPrefKey& k = UPreferencesKeys::Keys()[i];
        if (group != QLatin1String(k.Group) || section.compare(QLatin1String(k.Section), Qt::CaseInsensitive) != 0) continue;
        auto* b = qobject_cast<QAbstractButton*>(FControls.value(k.ControlName()));
        if (k.Default) fallback = b;
        if (ini.ReadBool(section, k.KeyName(), k.Default != 0)) winner = b;
    }
    if (!winner) winner = fallback;
    if (winner) winner->setChecked(true);
}

void TFrmPreferences::ReadSection(rtl::TIniFile& ini, const QString& section)
{
    QStringList groupsDone;
    for (int i = 0; i < UPreferencesKeys::KeyCount(); ++i) {
        const TPrefKey& k = UPreferencesKeys::Keys()[i];
        if (section != QLatin1String(k.Section)) continue;
        if (k.Flags & (UPreferencesKeys::pfWriteOnly | UPreferencesKeys::pfCode | UPreferencesKeys::pfLoadByCode)) continue;
        const QString key = k.KeyName();
        const QString name = k.ControlName();
        if (k.IsRadio()) {
            const QString group = QString::fromLatin1(k.Group);
            if (!groupsDone.contains(group)) {
                ReadRadioGroup(ini, section, group);
                groupsDone << group;
            }
            continue;
        }
        switch (k.Type) {
        case UPreferencesKeys::ptBool: SetChecked(name, ini.ReadBool(section, key, k.Default != 0)); break;
        case UPreferencesKeys::ptInt: SetValue(name, ini.ReadInteger(section, key, k.Default)); break;
        case UPreferencesKeys::ptColor: SetColor(name, ini.ReadInteger(section, key, k.Default)); break;
        case UPreferencesKeys::ptString: SetText(name, ini.ReadString(section, key, k.DefaultString())); break;
        }
    }
}

void TFrmPreferences::WriteSection(rtl::TIniFile& ini, const QString& section)
{
    for (int i = 0; i < UPreferencesKeys::KeyCount(); ++i) {
        const TPrefKey& k = UPreferencesKeys::Keys()[i];
        if (section != QLatin1String(k.Section)) continue;
        if (k.Flags & (UPreferencesKeys::pfReadOnly | UPreferencesKeys::pfCode)) continue;
        const QString key = k.KeyName();
        const QString name = k.ControlName();
        switch (k.Type) {
        case UPreferencesKeys::ptBool: ini.WriteBool(section, key, Checked(name)); break;
        case UPreferencesKeys::ptInt: {
            int v = Value(name);
            if ((k.Flags & UPreferencesKeys::pfNonNegative) && v < 0) v = 0;
            ini.WriteInteger(section, key, v);
            break;
        }
        case UPreferencesKeys::ptColor: ini.WriteInteger(section, key, Color(name)); break;
        case UPreferencesKeys::ptString: ini.WriteString(section, key, Text(name)); break;
        }
    }
}

namespace {

// An editor text of the preferences, or the default when the file is missing.
// A text holding NUL characters was written in another encoding (UTF-16 without
// byte-order mark, say): it is damaged and kept aside.
QString LoadSideText(const QString& fileName, const QString& defaultText)
{
    if (!QFileInfo::exists(fileName)) return defaultText;
    const QString text = rtl::LoadTextFile(fileName);
    if (!text.contains(QChar(u'\0'))) return text;
    rtl::KeepDamagedFile(fileName, QStringLiteral("it holds NUL characters, so it is no text in any encoding the program reads"));
    return defaultText;
}

} // namespace

void TFrmPreferences::LoadObjectFolders()
{
    db::TMemTableEh* t = DM_Pref->MT_Objects;
    db::TMemTableEh* d = DM_Pref->MT_Objects2;
    const auto afterScroll = std::exchange(t->AfterScroll, nullptr);
    struct TRestore {
        db::TMemTableEh* T;
        db::TDataSet::TDataSetNotifyEvent Event;
        ~TRestore() { T->AfterScroll = Event; }
    } restore{t, afterScroll};
    TMemTableEhHelper::LoadSettingsFromXMLFile(t, UFunc::GetProgramSettingsDir() + kObjectsFile);
    {
        // The grids on the table see the merged rows once, not after every row, and
        // the table is sorted once at the end, not after every posted row.
        t->DisableControls();
        struct TEnable {
            db::TMemTableEh* T;
            QString SortOrder;
            ~TEnable()
            {
                T->SetSortOrder(SortOrder);
                T->EnableControls();
            }
        } enable{t, t->SortOrder()};
        t->SetSortOrder(QString());
        for (d->First(); !d->Eof(); d->Next()) {
            const QVariant id = d->FieldByName(QStringLiteral("ID"))->Value();
            if (t->Locate(QStringLiteral("ID"), id)) {
                t->Edit();
            } else {
                t->Append();
                for (const char* f : {"ID", "Name", "OriginalName", "Visible", "Npp"})
                    t->FieldByName(QString::fromLatin1(f))->SetValue(d->FieldByName(QString::fromLatin1(f))->Value());
            }
            db::TField* img = t->FieldByName(QStringLiteral("ImgInd"));
            if (img->IsNull()) img->SetValue(d->FieldByName(QStringLiteral("ImgInd"))->Value());
            t->Post();
        }
    }
    d->First();
    t->First();
    mt_objects_changes = false;
}

void TFrmPreferences::LoadPreferences(const QString& PreferencesFileName, bool AFirst)
{
    rtl::TIniFile ini(PreferencesFileName);
    const QString settings = UFunc::GetProgramSettingsDir();

    // Oracle homes and client libraries are listed once.
    const QString ociLibrary = ini.ReadString(QStringLiteral("Oracle Connection"), QStringLiteral("CBOCILibrary"), QString());
    const QString home = ini.ReadString(QStringLiteral("Oracle Connection"), QStringLiteral("CBOracleHome"), QString());
    if (AFirst) {
        CBOracleHome->clear();
        CBOCILibrary->clear();
        try {
            // A home the preferences name is listed too when its folder exists,
            // so the choice survives even where the system lists no homes.
            const dac::TOraHomes homes(dac::TOraEnvironment::FromProcess(), home);
            for (const dac::TOraHome& h : homes.Items()) {
                CBOracleHome->addItem(h.Name);
                const QString oci = QDir(h.Path).filePath(QStringLiteral("lib/libclntsh.so"));
                if (QFileInfo::exists(oci) && CBOCILibrary->findText(oci) < 0) CBOCILibrary->addItem(oci);
            }
        } catch (const rtl::Exception&) {
            // An unreadable list of homes leaves the choice empty; the setting still loads.
        }
    }
    SetText(QStringLiteral("CBOCILibrary"), ociLibrary);
    const int homeItem = CBOracleHome->findText(home, Qt::MatchExactly | Qt::MatchCaseSensitive);
    CBOracleHome->setCurrentIndex(homeItem);
    if (homeItem < 0) CBOracleHome->setCurrentText(QString());

    for (const char* s : {"Oracle Connection", "Oracle Options", "Oracle Compiler", "Oracle Output"})
        ReadSection(ini, QString::fromLatin1(s));

    const QString logFile = settings + const_DefAddToLog;
    SetText(kLogScriptControl, LoadSideText(logFile, kLogScriptDefault));

    for (const char* s : {"Oracle Statistics", "Toolbar", "User Interface Options", "User Interface Editor"})
        ReadSection(ini, QString::fromLatin1(s));

    const QString replaceFile = settings + const_DefAutoReplaceFile;
    MUIEditorAutoReplace->setPlainText(LoadSideText(replaceFile, kAutoReplaceDefault));

    ReadSection(ini, QStringLiteral("Code Assistant"));
    ReadSection(ini, QStringLiteral("Parameters Completion"));
    LoadFont(QString::fromLatin1(UPreferencesKeys::FontSections[0]), ini, FFonts[pfParamCompletion]);
    ApplyFontToControl(pfParamCompletion);

    // "UI Fonts": the grid style, the fonts, then the colours.
    ReadRadioGroup(ini, QStringLiteral("UI Fonts"), QStringLiteral("gridstyle"));
    for (int i = 1; i < 5; ++i) {
        LoadFont(QString::fromLatin1(UPreferencesKeys::FontSections[i]), ini, FFonts[i]);
        ApplyFontToControl(TPrefFont(i));
    }
    ReadSection(ini, QStringLiteral("UI Fonts"));

    // Hot keys: the user's rows, then the default rows the file lacks.
    TMemTableEhHelper::LoadSettingsFromXMLFile(DM_Pref->MT_HotKeys, GetHotKeysFileName());
    UFunc::CompareMTAndAdd(DM_Pref->MT_HotKeys2, DM_Pref->MT_HotKeys, QStringLiteral("ID"));
    DM_Pref->MT_HotKeys->First();
    if (FrmMain) FrmMain->InitHotKeys();

    const QString nls = QStringLiteral("UI NLS options");
    switch (ini.ReadInteger(nls, QStringLiteral("NLSDate"), 2)) {
    case 1:
        RBNLSDateUserDef->setChecked(true);
        ENLSDate->setText(ini.ReadString(nls, QStringLiteral("NLSDateUserValue"), QString()));
        break;
    case 2: RBNLSDateWindowsFormat->setChecked(true); break;
    case 3: RBNLSDateOracleFormat->setChecked(true); break;
    default: break;
    }
    switch (ini.ReadInteger(nls, QStringLiteral("NLSTime"), 2)) {
    case 1:
        RBNLSTimeUserDef->setChecked(true);
        ENLSTime->setText(ini.ReadString(nls, QStringLiteral("NLSTimeUserValue"), QString()));
        break;
    case 2: RBNLSTimeWindowsFormat->setChecked(true); break;
    default: break;
    }
    ReadSection(ini, nls);

    for (const char* s : {"Objects", "Program Window", "Test Window"}) ReadSection(ini, QString::fromLatin1(s));
    LoadObjectFolders();
    for (const char* s : {"Table editor", "SQL Window", "Find DB Objects"}) ReadSection(ini, QString::fromLatin1(s));
    TMemTableEhHelper::LoadSettingsFromXMLFile(DM_Pref->MT_FilesExtAndPaths, settings + kFilesExtFile);
    for (const char* s : {"Backup Files", "Files Format", "Export", "Printing", "Check online updates interval"})
        ReadSection(ini, QString::fromLatin1(s));
    const TPrefKey* latest = UPreferencesKeys::FindKey(QStringLiteral("Check online updates interval"), QStringLiteral("Latest update"));
    FLatestUpdate = ini.ReadString(latest->SectionName(), latest->KeyName(), latest->DefaultString());
    PanelLatestUpdate->setText(QStringLiteral(" Latest update: ") + FLatestUpdate);

    CBPortableMode->setChecked(IsPortableApplication());

    const TPrefKey* delays = UPreferencesKeys::FindKey(QStringLiteral("ConfigRefreshGridDataSet"), QStringLiteral("RefreshDelays"));
    UFrmConfigRefreshGridDataSet::v_RefreshDelayList =
        ini.ReadString(delays->SectionName(), delays->KeyName(), delays->DefaultString());

    // What a save of the controls as loaded would write: a later save writes a
    // key whose control still gives this value only where the file still holds
    // what was read here.
    FIniRead = std::make_unique<rtl::TIniFile>(ini);
    FIniUnchanged = std::make_unique<rtl::TIniFile>(ini);
    WritePreferenceKeys(*FIniUnchanged);
}

void TFrmPreferences::WritePreferenceKeys(rtl::TIniFile& ini)
{
    for (const char* s : {"Oracle Connection", "Oracle Options", "Oracle Compiler", "Oracle Output",
                          "Oracle Statistics", "Toolbar", "User Interface Options", "User Interface Editor",
                          "Code Assistant"})
        WriteSection(ini, QString::fromLatin1(s));
    {
        // The hint font is written between the delay and the colour.
        const QString s = QStringLiteral("Parameters Completion");
        ini.WriteBool(s, QStringLiteral("CBParametersCompletionAutomaticallyActivated"),
                      Checked(QStringLiteral("CBParametersCompletionAutomaticallyActivated")));
        ini.WriteInteger(s, QStringLiteral("SEParametersCompletionDelay"), Value(QStringLiteral("SEParametersCompletionDelay")));
        SaveFont(QString::fromLatin1(UPreferencesKeys::FontSections[0]), ini, FFonts[pfParamCompletion]);
        WriteSection(ini, s);
    }
    {
        const QString s = QStringLiteral("UI Fonts");
        ini.WriteInteger(s, QStringLiteral("AppStyle"), std::max(0, Value(QStringLiteral("CBAppStyle"))));
        for (const char* rb : {"RBGridFlatStyle", "RBGridSolidStyle", "RBGrid3DStyle"})
            ini.WriteBool(s, QString::fromLatin1(rb), Checked(QString::fromLatin1(rb)));
        for (int i = 1; i < 5; ++i) SaveFont(QString::fromLatin1(UPreferencesKeys::FontSections[i]), ini, FFonts[i]);
        WriteSection(ini, s);
    }

    const QString nls = QStringLiteral("UI NLS options");
    if (RBNLSDateUserDef->isChecked()) {
        ini.WriteInteger(nls, QStringLiteral("NLSDate"), 1);
        ini.WriteString(nls, QStringLiteral("NLSDateUserValue"), ENLSDate->text());
    } else if (RBNLSDateWindowsFormat->isChecked()) {
        ini.WriteInteger(nls, QStringLiteral("NLSDate"), 2);
    } else if (RBNLSDateOracleFormat->isChecked()) {
        ini.WriteInteger(nls, QStringLiteral("NLSDate"), 3);
    }
    if (RBNLSTimeUserDef->isChecked()) {
        ini.WriteInteger(nls, QStringLiteral("NLSTime"), 1);
        ini.WriteString(nls, QStringLiteral("NLSTimeUserValue"), ENLSTime->text());
    } else if (RBNLSTimeWindowsFormat->isChecked()) {
        ini.WriteInteger(nls, QStringLiteral("NLSTime"), 2);
    }
    WriteSection(ini, nls);

    for (const char* s : {"Objects", "Program Window", "Test Window", "SQL Window", "Find DB Objects", "Table editor",
                          "Backup Files", "Files Format", "Export", "Printing", "Check online updates interval"})
        WriteSection(ini, QString::fromLatin1(s));
}

void TFrmPreferences::SavePreferences(const QString& PreferencesFileName)
{
    // The keys go to the file as the last load read it; the save writes only
    // what the user changed since onto what is on disk then.
    const bool known = FIniRead && FIniRead->FileName() == PreferencesFileName;
    const rtl::TIniFile read = known ? *FIniRead : rtl::TIniFile(PreferencesFileName);
    const rtl::TIniFile unchanged = known ? *FIniUnchanged : read;
    rtl::TIniFile ini = read;
    WritePreferenceKeys(ini);
    const QString settings = UFunc::GetProgramSettingsDir();

    rtl::SaveTextFile(settings + const_DefAddToLog, Text(kLogScriptControl), rtl::TTextEncoding::Utf8);
    rtl::SaveTextFile(settings + const_DefAutoReplaceFile, MUIEditorAutoReplace->toPlainText(), rtl::TTextEncoding::Utf8);
    TMemTableEhHelper::SaveToXMLFile(DM_Pref->MT_HotKeys, GetHotKeysFileName());
    if (FrmMain) FrmMain->InitHotKeys();
    TMemTableEhHelper::PostIfEdit(DM_Pref->MT_Objects);
    if (mt_objects_changes) {
        TMemTableEhHelper::SaveToXMLFile(DM_Pref->MT_Objects, settings + kObjectsFile);
        mt_objects_changes = false;
        // The object browser rebuilds its root folders here once it exists.
    }
    TMemTableEhHelper::SaveToXMLFile(DM_Pref->MT_FilesExtAndPaths, settings + kFilesExtFile);

    // The portable marker selects the settings folder of every later access.
    const bool wasPortable = IsPortableApplication();
    const bool portable = CBPortableMode->isChecked();
    if (portable && !wasPortable) {
        QFile marker(GetIsPortableFileName());
        if (!marker.open(QIODevice::WriteOnly))
            throw rtl::EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(marker.fileName(), marker.errorString()));
    } else if (!portable && wasPortable) {
        if (!QFile::remove(GetIsPortableFileName()))
            throw rtl::EInOutError(QStringLiteral("Cannot delete file \"%1\"").arg(GetIsPortableFileName()));
    }

    rtl::SaveIniChanges(read, unchanged, ini);
    // The controls now hold what this save stands for; a key another copy kept
    // its value for still counts as unchanged here.
    FIniRead = std::make_unique<rtl::TIniFile>(ini);
    FIniUnchanged = std::make_unique<rtl::TIniFile>(ini);

    if (portable != wasPortable) {
        // The user's settings move with the switch: the newly selected folder
        // gets this file and whatever side files it lacks before anything is
        // read from it.
        CopySideFilesTo(settings, UFunc::GetProgramSettingsDir(), PreferencesFileName);
    }
}

void TFrmPreferences::CopySideFilesTo(const QString& oldSettings, const QString& folder, const QString& iniFrom)
{
    if (QDir(oldSettings) == QDir(folder)) return;
    // The preferences file follows only when it lives in the settings folder;
    // a "preffile=" path stays where the user put it.
    if (QFileInfo(iniFrom).fileName() == kDefaultIni && CmdLineParams.PrefFile.isEmpty()) {
        const QString target = folder + kDefaultIni;
        if (QFileInfo(target).absoluteFilePath() != QFileInfo(iniFrom).absoluteFilePath()) {
            rtl::TIniFile copy(target);
            copy.SetText(rtl::TIniFile(iniFrom).GetText());
            copy.UpdateFile();
        }
    }
    for (const QString& name : {kHotKeysFile, kObjectsFile, kFilesExtFile, const_DefAddToLog, const_DefAutoReplaceFile}) {
        const QString source = oldSettings + name;
        const QString target = folder + name;
        if (!QFileInfo::exists(source) || QFileInfo::exists(target)) continue;
        if (!QFile::copy(source, target))
            throw rtl::EFCreateError(QStringLiteral("Cannot create file \"%1\"").arg(target));
    }
}

void TFrmPreferences::RBNLSDateOracleFormatClick()
{
    UDM::CheckMainSessionConn_Abort();
    dac::TOraQuery* q = DM->OraQuery1;
    q->Close();
    q->SetSQL(QStringLiteral("select value from v$nls_parameters where parameter='NLS_DATE_FORMAT'"));
    TOraDataSetHelper::OpenSafe(q);
    QString format = q->Eof() ? QString() : q->Fields().Fields(0)->AsString();
    format.replace(QLatin1Char('R'), QLatin1Char('Y'));
    ENLSDate->setText(format);
    q->Close();
    ENLSDate->setEnabled(false);
}


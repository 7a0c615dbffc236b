/*
 * Loads, shows and saves the program's preferences. The store behind Prefs() lies in the middle:
 * LoadPreferences fills it from the ini file and the side text files, the dialog copies it into
 * controls with FillFromStore, WriteToStore puts back what differs from the snapshot taken while
 * filling, and SavePreferences writes the files. Controls are made mostly from the key table and
 * reached by name through FControls, or through FHeldTexts for texts kept outside their control.
 * The portable marker file decides where settings live, so SavePreferences handles that switch in
 * a fixed order.
 */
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

#include "browser/UFrmObjects.h"
#include "core/UDM.h"
#include "core/UDM_Pref.h"
#include "core/UFunc.h"
#include "core/UPreferenceAppliers.h"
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
#include "core/UPreferencesKeys.h"
#include "sqlwindows/UFrmConfigRefreshGridDataSet.h"

using UPreferencesKeys::TPrefKey;

TFrmPreferences* FrmPreferences = nullptr;

namespace UFrmPreferences {

namespace {
const QString kPortable = QStringLiteral("portable.ini");
const QString kHotKeysFile = QStringLiteral("MT_HotKeys.xml");
const QString kObjectsFile = QStringLiteral("MT_Objects.xml");
const QString kFilesExtFile = QStringLiteral("MT_FilesExtAndPaths.xml");
const QString kDefaultIni = QStringLiteral("default.ini");
QStringList gOracleHomes;
QStringList gOciLibraries;
} // namespace

QString GetPreferencesFileName()
{
    return UPreferences::FileName();
}

QString GetIsPortableFileName()
{
    return QDir(UFunc::GetProgramDir()).filePath(kPortable);
}

// The existence of the marker file is the whole answer; its content is not read, and
// SavePreferences creates it empty.
bool IsPortableApplication()
{
    return QFileInfo::exists(GetIsPortableFileName());
}

// The folder is joined without a separator, so GetProgramSettingsDir has to return it with a
// trailing one. The same holds for the other side files below.
QString GetHotKeysFileName()
{
    return UFunc::GetProgramSettingsDir() + kHotKeysFile;
}

const QStringList& OracleHomes() { return gOracleHomes; }
const QStringList& OciLibraries() { return gOciLibraries; }

// Built on first use, without a parent. FrmPreferences is assigned only after the constructor
// returns, so code run from the constructor must not call Form().
TFrmPreferences* Form()
{
    if (!FrmPreferences) FrmPreferences = new TFrmPreferences();
    return FrmPreferences;
}

void ShowModal()
{
    Form()->ShowModal();
}

} // namespace UFrmPreferences

using namespace UFrmPreferences;

namespace {

// The folder-icon choices: caption and image index.
struct TIconChoice { const char* Caption; int ImageIndex; };
// The image index travels as item data because it is not the row number: Timer is row 4 but image
// 25.
const TIconChoice kObjectIcons[] = {
    {"Folder", 0}, {"Blue folder", 72}, {"Green folder", 73}, {"Red folder", 74}, {"Timer", 25},
    {"Trash", 9}, {"Table", 2}, {"Trigger", 4}, {"Function", 5}, {"Package", 6}, {"Settings", 10},
    {"Heart", 18}, {"Yellow point", 16}, {"Red point", 15}, {"Silver point", 14}, {"Green point", 13},
    {"Blue point", 12}, {"Black point", 11}, {"Yellow flag", 23}, {"Red  flag", 22}, {"Green flag", 21},
    {"Blue flag", 20}, {"Black flag", 19},
};

const QString kLogScriptControl = QStringLiteral("SynMemoAddToLog");

template <class T>
T* Named(QWidget* owner, T* widget, const QString& name)
{
    widget->setObjectName(name);
    if (widget->parent() != owner) widget->setParent(owner);
    widget->hide();   // laid out on the dialog's pages later
    return widget;
}

} // namespace

// The order matters. CreateKeyControls fills FControls, from which the lookups right after it and
// the Bound calls take their pointers; the hand-made controls are added to FControls as well, so
// they answer to the same by-name access. FillFromStore comes after all of them and after the held
// text entry, since it addresses controls by name and an unknown name throws.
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
    // Without a group, Qt makes radio buttons of one parent exclude each other, and at this point
    // they all sit on the dialog. Separate groups let a date and a time choice be checked at once.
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
    // Connected after filling: the first item added becomes current, and the handler would write
    // that icon into the folder table.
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

    // An entry in FHeldTexts, even an empty one, makes SetText keep the text there instead of
    // looking for a control. It must be in place before FillFromStore, which sets this text.
    FHeldTexts.insert(kLogScriptControl, QString());
    CreateFrame();
    FillFromStore();
    // The folder table's current row shows its icon while the dialog is open.
    if (DM_Pref)
        DM_Pref->OnObjectsIconShown = [this](int imageIndex) {
            if (isVisible()) SelectObjectsIcon(imageIndex);
        };
}

// Typed lookup for the member pointers. Control throws on an unknown name and this on another
// class, so a mismatch with the key table shows when the dialog is built.
template <class T>
T* TFrmPreferences::Bound(const char* name) const
{
    T* w = qobject_cast<T*>(Control(QString::fromLatin1(name)));
    if (!w) throw rtl::Exception(QStringLiteral("\"%1\" is of another kind").arg(QString::fromLatin1(name)));
    return w;
}

TFrmPreferences::~TFrmPreferences()
{
    // The hook captures this, so it has to go before the dialog does; otherwise DM_Pref would call
    // into a destroyed object.
    if (DM_Pref) DM_Pref->OnObjectsIconShown = nullptr;
    if (FrmPreferences == this)
        FrmPreferences = nullptr;
}

// Picks the widget class from the name's prefix and the key's type, and the order of the tests
// carries meaning. RB comes before the ptBool test, or radio buttons would become check boxes;
// ptBool comes before CB, so CBPingSessionEvery gets a check box while CBStartWindow, which is not
// boolean, gets a combo box. A Panel name gives a colour panel for ptColor and, for other types
// that are not boolean, a label. A name matching nothing gets a line edit.
void TFrmPreferences::CreateKeyControls()
{
    // Each control is made with its parent: reparenting a parentless widget costs more.
    for (int i = 0; i < UPreferencesKeys::KeyCount(); ++i) {
        const TPrefKey& k = UPreferencesKeys::Keys()[i];
        const QString name = k.ControlName();
        // Keys without a control are skipped, and when two keys name the same control the first
        // one decides its kind and range.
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
        // An index outside the list clears the selection: with 3 items, 0 to 2 select and 3 gives
        // -1.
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

// Held texts win over the control of the same name. CBOCILibrary has both: its combo box exists
// from the start, but while the held entry is there, reads and writes go to the entry and the
// combo box does not show the text.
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

// FFonts is the reference copy that WriteToStore compares; the controls only display it, so a font
// can be set before the pages exist.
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
    if (QLabel* label = FFontLabels[which]) {
        label->setText(QStringLiteral("%1: %2, %3 pt").arg(FFontTargets[which], f.Name).arg(f.Size));
        label->buddy()->setAccessibleName(QStringLiteral("Select the ") + FFontTargets[which].toLower());
    }
}

// Translates an image index back to its row in the combo box; an index that is not among the
// choices leaves the display as it is.
void TFrmPreferences::SelectObjectsIcon(int imageIndex)
{
    const int item = CBObjectsIcons->findData(imageIndex);
    if (item < 0) return;
    // This only shows the folder's icon. With signals on, the change would reach
    // CBObjectsIconsChange, which edits and posts the row.
    const QSignalBlocker block(CBObjectsIcons);
    CBObjectsIcons->setCurrentIndex(item);
}

// Writes the choice straight into the current row of MT_Objects, past the store and the snapshot,
// so it needs an open table with a row in it. The item data supplies the image index, as the
// position in the list differs from it.
void TFrmPreferences::CBObjectsIconsChange(int index)
{
    if (!DM_Pref || index < 0) return;
    db::TMemTableEh* t = DM_Pref->MT_Objects;
    if (!t->Active() || t->IsEmpty()) return;
    t->Edit();
    t->FieldByName(QStringLiteral("ImgInd"))->SetAsInteger(CBObjectsIcons->itemData(index).toInt());
    t->Post();
}

// --- the view ----------------------------------------------------------------

QString TFrmPreferences::Shown(const TPrefKey& k) const
{
    // One text form for each type, so the snapshot and the comparison in WriteToStore can work on
    // plain strings: booleans give "1" or "0", numbers and colours their decimal digits.
    const QString name = k.ControlName();
    switch (k.Type) {
    case UPreferencesKeys::ptBool: return QString::number(Checked(name));
    case UPreferencesKeys::ptInt: return QString::number(Value(name));
    case UPreferencesKeys::ptColor: return QString::number(Color(name));
    case UPreferencesKeys::ptString: return Text(name);
    }
    return {};
}

namespace {

// The keys whose control shows them from the store.
bool IsShown(const TPrefKey& k)
{
    // FillFromStore and WriteToStore share this test. A key flagged pfCode is left out even if it
    // names a control, so its value has to be carried by code.
    return k.Control && !(k.Flags & UPreferencesKeys::pfCode);
}

// Gives the number the store keeps for the date choice, the same 1 to 3 that FillFromStore maps
// back to buttons; 0 means none is checked.
int NlsDateChoice(const TFrmPreferences& p)
{
    return p.RBNLSDateUserDef->isChecked() ? 1 : p.RBNLSDateWindowsFormat->isChecked() ? 2
                                                : p.RBNLSDateOracleFormat->isChecked() ? 3 : 0;
}

int NlsTimeChoice(const TFrmPreferences& p)
{
    return p.RBNLSTimeUserDef->isChecked() ? 1 : p.RBNLSTimeWindowsFormat->isChecked() ? 2 : 0;
}

} // namespace

// Copies the store into the controls and then records what the controls show. The lists of homes
// and libraries come first, because clearing a combo box after its text was set would lose the
// choice.
void TFrmPreferences::FillFromStore()
{
    const TPreferences& p = Prefs();
    if (CBOracleHome->count() != UFrmPreferences::OracleHomes().size()) {
        CBOracleHome->clear();
        CBOracleHome->addItems(UFrmPreferences::OracleHomes());
    }
    if (CBOCILibrary->count() != UFrmPreferences::OciLibraries().size()) {
        CBOCILibrary->clear();
        CBOCILibrary->addItems(UFrmPreferences::OciLibraries());
    }
    for (int i = 0; i < UPreferencesKeys::kKeyCount; ++i) {
        const TPrefKey& k = UPreferencesKeys::Keys()[i];
        if (!IsShown(k)) continue;
        const QString name = k.ControlName();
        switch (k.Type) {
        case UPreferencesKeys::ptBool:
            // Only the radio button whose key is set gets checked; its group unchecks the rest.
            // Unchecking by hand would have no effect, as an exclusive group keeps its checked
            // button.
            if (!k.IsRadio() || p.IntAt(i)) SetChecked(name, p.IntAt(i) != 0);
            break;
        case UPreferencesKeys::ptInt: SetValue(name, p.IntAt(i)); break;
        case UPreferencesKeys::ptColor: SetColor(name, p.IntAt(i)); break;
        case UPreferencesKeys::ptString: SetText(name, p.TextAt(i)); break;
        }
    }
    switch (p.Get(Pref::NLSDate)) {
    case 1: RBNLSDateUserDef->setChecked(true); break;
    case 2: RBNLSDateWindowsFormat->setChecked(true); break;
    case 3: RBNLSDateOracleFormat->setChecked(true); break;
    default: break;
    }
    ENLSDate->setText(p.Get(Pref::NLSDateUserValue));
    switch (p.Get(Pref::NLSTime)) {
    case 1: RBNLSTimeUserDef->setChecked(true); break;
    case 2: RBNLSTimeWindowsFormat->setChecked(true); break;
    default: break;
    }
    ENLSTime->setText(p.Get(Pref::NLSTimeUserValue));
    for (int i = 0; i < 5; ++i) SetFont(TPrefFont(i), p.Font(TPrefFont(i)));
    SetText(kLogScriptControl, p.Get(Pref::SynMemoAddToLog));
    MUIEditorAutoReplace->setPlainText(p.Get(Pref::MUIEditorAutoReplace));
    CBPortableMode->setChecked(p.Get(Pref::CBPortableMode));
    // Set before the snapshot, so the added words in front of the value cannot pass for a change
    // made by the user.
    PanelLatestUpdate->setText(QStringLiteral(" Latest update: ") + p.Get(Pref::PanelLatestUpdate));

    // The snapshot reads the controls, not the store, because a control may alter what it is
    // given. If a spin box with a maximum of 60 gets 100, both the snapshot and a later reading
    // say 60, and the store keeps 100 until the user changes the value. Keys that are not shown
    // add an empty string, so that entry i belongs to key i.
    FFilled.clear();
    for (int i = 0; i < UPreferencesKeys::kKeyCount; ++i) {
        const TPrefKey& k = UPreferencesKeys::Keys()[i];
        FFilled << (IsShown(k) ? Shown(k) : QString());
    }
    // Seven entries follow the key entries, from position kKeyCount on. WriteToStore reads them by
    // counting, so their order here and there must be the same.
    FFilled << QString::number(NlsDateChoice(*this)) << ENLSDate->text() << QString::number(NlsTimeChoice(*this))
            << ENLSTime->text() << Text(kLogScriptControl) << MUIEditorAutoReplace->toPlainText()
            << QString::number(CBPortableMode->isChecked());
    for (int i = 0; i < 5; ++i) FFilledFonts[i] = FFonts[i];
}

// Writes back values that differ from the snapshot of FillFromStore, which must have run before. A
// key's control that was left alone therefore does not overwrite the store, even where it shows a
// clamped value. FFilled itself is not renewed here.
void TFrmPreferences::WriteToStore()
{
    TPreferences& p = Prefs();
    for (int i = 0; i < UPreferencesKeys::kKeyCount; ++i) {
        const TPrefKey& k = UPreferencesKeys::Keys()[i];
        if (!IsShown(k)) continue;
        const QString shown = Shown(k);
        if (shown == FFilled.value(i)) continue;
        switch (k.Type) {
        case UPreferencesKeys::ptBool: p.SetIntAt(i, shown == QLatin1String("1")); break;
        case UPreferencesKeys::ptInt:
        case UPreferencesKeys::ptColor: p.SetIntAt(i, shown.toInt()); break;
        case UPreferencesKeys::ptString: p.SetTextAt(i, shown); break;
        }
    }
    int n = UPreferencesKeys::kKeyCount;
    // n walks through the extra entries of FFilled, one per call, so each call has to run exactly
    // once and in the order of the snapshot.
    const auto changed = [this, &n](const QString& now) { return now != FFilled.value(n++); };
    // Both comparisons are stored before they are combined. Written as one || expression, a
    // changed choice would skip the second call, n would stand one short and the entries after it
    // would be compared with the wrong texts.
    const bool dateChoice = changed(QString::number(NlsDateChoice(*this)));
    const bool dateMask = changed(ENLSDate->text());
    if (dateChoice || dateMask) {
        p.Set(Pref::NLSDate, NlsDateChoice(*this));
        p.Set(Pref::NLSDateUserValue, ENLSDate->text());
    }
    const bool timeChoice = changed(QString::number(NlsTimeChoice(*this)));
    const bool timeMask = changed(ENLSTime->text());
    if (timeChoice || timeMask) {
        p.Set(Pref::NLSTime, NlsTimeChoice(*this));
        p.Set(Pref::NLSTimeUserValue, ENLSTime->text());
    }
    if (changed(Text(kLogScriptControl))) p.Set(Pref::SynMemoAddToLog, Text(kLogScriptControl));
    if (changed(MUIEditorAutoReplace->toPlainText())) p.Set(Pref::MUIEditorAutoReplace, MUIEditorAutoReplace->toPlainText());
    if (changed(QString::number(CBPortableMode->isChecked()))) p.Set(Pref::CBPortableMode, CBPortableMode->isChecked());
    for (int i = 0; i < 5; ++i)
        if (!(FFonts[i] == FFilledFonts[i])) p.SetFont(TPrefFont(i), FFonts[i]);
}

void TFrmPreferences::ShowSessionMode()
{
    for (const char* rb : {"RBMultiSession", "RBDualSession", "RBSingleSession"}) {
        // The store index of a key is its distance from the start of the key table, which is why
        // the pointers are subtracted. All three names must be in the table. Only a set key checks
        // its button, and the group releases the previous one.
        const UPreferencesKeys::TPrefKey* k = UPreferencesKeys::FindControl(QString::fromLatin1(rb));
        if (Prefs().IntAt(int(k - UPreferencesKeys::Keys()))) SetChecked(QString::fromLatin1(rb), true);
    }
}

// --- the file ------------------------------------------------------------------

namespace {

// An editor text of the preferences, or the default when the file is missing.
// A text holding NUL characters was written in another encoding (UTF-16 without
// byte-order mark, say): it is damaged and kept aside.
QString LoadSideText(const QString& fileName, const QString& defaultText)
{
    // Only a missing file or a damaged one gives the default; a file that loads as empty text
    // stays empty.
    if (!QFileInfo::exists(fileName)) return defaultText;
    const QString text = rtl::LoadTextFile(fileName);
    if (!text.contains(QChar(u'\0'))) return text;
    rtl::KeepDamagedFile(fileName, QStringLiteral("it holds NUL characters, so it is no text in any encoding the program reads"));
    return defaultText;
}

// Merges the default folders of MT_Objects2 into the user's table from the file. Rows match by ID:
// a row the user has keeps its values and takes the default icon only if its own is null, and a
// missing row is appended with the default's fields.
void LoadObjectFolders()
{
    db::TMemTableEh* t = DM_Pref->MT_Objects;
    db::TMemTableEh* d = DM_Pref->MT_Objects2;
    // The scroll handler is taken off for the load and the merge, both of which move through the
    // table. TRestore puts it back on leaving the function, also after an exception; it lives in
    // the outer scope, so the First() at the end still runs without the handler.
    const auto afterScroll = std::exchange(t->AfterScroll, nullptr);
    struct TRestore {
        db::TMemTableEh* T;
        db::TDataSet::TDataSetNotifyEvent Event;
        ~TRestore() { T->AfterScroll = Event; }
    } restore{t, afterScroll};
    TMemTableEhHelper::LoadSettingsFromXMLFile(t, UFunc::GetProgramSettingsDir() + UFrmPreferences::kObjectsFile);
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
        // The old order is already held by the guard above and returns in its destructor, before
        // the controls are enabled again.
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
    // The merge is no edit of the user's. Cleared here, the flag keeps SavePreferences from
    // writing the table until something else sets it.
    DM_Pref->mt_objects_changes = false;
}

// Takes the settings along when the settings folder changes. The ini file's text replaces what the
// target held, but a side file already present there is left alone, so earlier settings in that
// folder win. Files copied before a failure stay.
void CopySideFilesTo(const QString& oldSettings, const QString& folder, const QString& iniFrom)
{
    using namespace UFrmPreferences;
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

} // namespace

namespace UFrmPreferences {

// Read brings in the file's values first; the entries set by code afterwards replace what it
// brought for those keys. The listed homes must be known before CBOracleHome is set, as a home
// that is not listed becomes an empty string. MarkLoaded comes last, when the store holds its
// final values.
void LoadPreferences(const QString& PreferencesFileName, bool AFirst)
{
    rtl::TIniFile ini(PreferencesFileName);
    const QString settings = UFunc::GetProgramSettingsDir();
    TPreferences& p = Prefs();
    p.Read(ini);

    // Oracle homes and client libraries are listed once.
    const QString home = ini.ReadString(QStringLiteral("Oracle Connection"), QStringLiteral("CBOracleHome"), QString());
    if (AFirst) {
        gOracleHomes.clear();
        gOciLibraries.clear();
        try {
            // A home the preferences name is listed too when its folder exists,
            // so the choice survives even where the system lists no homes.
            const dac::TOraHomes homes(dac::TOraEnvironment::FromProcess(), home);
            for (const dac::TOraHome& h : homes.Items()) {
                gOracleHomes << h.Name;
                // Two homes on the same path give the same library file, which is listed once; a
                // home without the file adds its name but no library.
                const QString oci = QDir(h.Path).filePath(QStringLiteral("lib/libclntsh.so"));
                if (QFileInfo::exists(oci) && !gOciLibraries.contains(oci)) gOciLibraries << oci;
            }
        } catch (const rtl::Exception&) {
            // An unreadable list of homes leaves the choice empty; the setting still loads.
        }
    }
    // Only a listed home can be chosen.
    p.Set(Pref::CBOracleHome, gOracleHomes.contains(home) ? home : QString());
    p.Set(Pref::SynMemoAddToLog, LoadSideText(settings + const_DefAddToLog, UPreferences::kDefaultAddToLog));
    p.Set(Pref::MUIEditorAutoReplace, LoadSideText(settings + const_DefAutoReplaceFile, UPreferences::kDefaultAutoReplace));

    ReloadTables();
    // The marker file decides, not the ini file, so the check box agrees with the mode really in
    // use.
    p.Set(Pref::CBPortableMode, IsPortableApplication());
    UFrmConfigRefreshGridDataSet::v_RefreshDelayList = p.Get(Pref::RefreshDelays);
    p.MarkLoaded(ini);
}

void ReloadTables()
{
    if (!DM_Pref) return;
    // Hot keys: the user's rows, then the default rows the file lacks.
    TMemTableEhHelper::LoadSettingsFromXMLFile(DM_Pref->MT_HotKeys, GetHotKeysFileName());
    UFunc::CompareMTAndAdd(DM_Pref->MT_HotKeys2, DM_Pref->MT_HotKeys, QStringLiteral("ID"));
    DM_Pref->MT_HotKeys->First();
    // Runs after the merge, so the main window sees the added default rows too.
    if (FrmMain) FrmMain->InitHotKeys();
    LoadObjectFolders();
    TMemTableEhHelper::LoadSettingsFromXMLFile(DM_Pref->MT_FilesExtAndPaths, UFunc::GetProgramSettingsDir() + kFilesExtFile);
}

// The order serves the folder switch. The settings folder is fixed at the top, and the text files
// and tables are written there while the marker is still unchanged; then the marker is created or
// removed, the ini file is saved, and only after that are files copied to the folder now selected.
// A failure with the marker throws before the ini file is written. DM_Pref must exist.
void SavePreferences(const QString& PreferencesFileName)
{
    const TPreferences& p = Prefs();
    const QString settings = UFunc::GetProgramSettingsDir();
    rtl::SaveTextFile(settings + const_DefAddToLog, p.Get(Pref::SynMemoAddToLog), rtl::TTextEncoding::Utf8);
    rtl::SaveTextFile(settings + const_DefAutoReplaceFile, p.Get(Pref::MUIEditorAutoReplace), rtl::TTextEncoding::Utf8);
    TMemTableEhHelper::SaveToXMLFile(DM_Pref->MT_HotKeys, GetHotKeysFileName());
    if (FrmMain) FrmMain->InitHotKeys();
    TMemTableEhHelper::PostIfEdit(DM_Pref->MT_Objects);
    if (DM_Pref->mt_objects_changes) {
        TMemTableEhHelper::SaveToXMLFile(DM_Pref->MT_Objects, settings + kObjectsFile);
        DM_Pref->mt_objects_changes = false;
        if (FrmObjects) FrmObjects->DrawObjectsTree();
    }
    TMemTableEhHelper::SaveToXMLFile(DM_Pref->MT_FilesExtAndPaths, settings + kFilesExtFile);

    // The portable marker selects the settings folder of every later access.
    const bool wasPortable = IsPortableApplication();
    const bool portable = p.Get(Pref::CBPortableMode);
    if (portable && !wasPortable) {
        QFile marker(GetIsPortableFileName());
        if (!marker.open(QIODevice::WriteOnly))
            throw rtl::EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(marker.fileName(), marker.errorString()));
    } else if (!portable && wasPortable) {
        if (!QFile::remove(GetIsPortableFileName()))
            throw rtl::EInOutError(QStringLiteral("Cannot delete file \"%1\"").arg(GetIsPortableFileName()));
    }

    Prefs().SaveChanges(PreferencesFileName);

    // The variable settings still names the folder from before the switch, while
    // GetProgramSettingsDir() is asked again and gives the new one.
    if (portable != wasPortable) {
        // The user's settings move with the switch: the newly selected folder
        // gets this file and whatever side files it lacks before anything is
        // read from it.
        CopySideFilesTo(settings, UFunc::GetProgramSettingsDir(), PreferencesFileName);
    }
}

} // namespace UFrmPreferences


// Shows the server's date format and locks the field, since with this choice the text is not the
// user's to edit. Only the control changes here; the store follows when WriteToStore runs.
void TFrmPreferences::RBNLSDateOracleFormatClick()
{
    ENLSDate->setText(UPreferences::ServerDateFormat());
    ENLSDate->setEnabled(false);
}

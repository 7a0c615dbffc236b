/*
 * Keeps the saved connections in a grid and logs on either with a grid row or with typed data.
 * Typed input passes through UsernameIsConnectionString, which splits text such as "u/p@db", then
 * goes to a logon or a choice depending on FChooseType, and may be saved as a row. Grid input goes
 * through ConnectByGridRow and asks for a password if none is saved. Both routes share
 * MT_Connections and its current row. The logon pages and the grid are made late, so methods that
 * read page fields first call CreateLogonPages.
 */
#include "core/UFrmConnections.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include "core/UDM.h"
#include "core/UFrmConnList.h"
#include "core/UFrmConnPassword.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UMainWindow.h"
#include "core/UPasswordFields.h"
#include "platform/dac/OraScriptParser.h"
#include "platform/dac/OraServerEnumerator.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBGridEh_Grouping.h"
#include "platform/grid/DBGridEh_SearchPanel.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SecureMemory.h"
#include "platform/vcl/ColorBox.h"
#include "platform/vcl/Dialogs.h"
#include "core/UPreferenceAppliers.h"
#include "core/UPreferences.h"

TFrmConnections* FrmConnections = nullptr;

namespace UFrmConnections {

namespace {
// The first Ch at or after From that is not inside a pair of double quotes; a
// quote that is never closed quotes nothing. -1 when there is none.
int FindUnquoted(const QString& Text, QChar Ch, int From)
{
    // A closed pair of quotes is jumped over by setting i to its closing quote. Looking for "/" in
    // "a/b"/c with the first part quoted, the scan goes from index 0 to 4 and finds the slash at
    // 5.
    for (int i = From; i < Text.size(); ++i) {
        if (Text[i] == Ch) return i;
        if (Text[i] == u'"') {
            const int end = dac::TOraScriptParser::QuotedEnd(Text, i);
            if (end - 1 > i && Text[end - 1] == u'"') i = end - 1;
        }
    }
    return -1;
}
} // namespace

// Splits "user/password@database as mode" without touching any control. For "u/p@db as sysdba" the
// blank is at 6, the slash at 1 and the "@" at 3, giving user "u", password "p", database "db" and
// mode index 1. The Has flags tell the caller which parts were present, so an absent part differs
// from an empty one.
TTypedLogon ParseConnectionString(const QString& Text, bool Direct)
{
    TTypedLogon r;
    QString s = Text;
    const int blank = FindUnquoted(s, u' ', 0);
    if (blank >= 0) {
        const QString mode = s.mid(blank + 1).trimmed().toLower();
        // Only these two suffixes are recognised; other text after the blank is cut off and gives
        // index 0.
        r.ModeIndex = mode == QLatin1String("as sysdba") ? 1 : mode == QLatin1String("as sysoper") ? 2 : 0;
        s = s.left(blank);
    }
    const int slash = FindUnquoted(s, u'/', 0);
    // The search starts behind the slash, so an "@" before it stays in the user name. Without a
    // slash the -1 makes it start at 0.
    const int at = FindUnquoted(s, u'@', slash + 1);
    // A quoted user name may hold "/" or "@": such a text is no connection string.
    if (slash < 0 && at < 0) return r;
    r.Changed = true;
    if (slash >= 0) {
        r.Username = s.left(slash);
        r.HasPassword = true;
        r.PasswordStart = slash + 1;
        // With no "@" the password runs to the end of the text. Only the first slash separates, so
        // "u/p/q@db" has the password "p/q".
        r.Password = s.mid(slash + 1, (at < 0 ? s.size() : at) - (slash + 1));
    } else {
        // "user@database": the user name, no password.
        r.Username = s.left(at);
    }
    if (at < 0) return r;
    QString db = s.mid(at + 1);
    r.HasDatabase = true;
    r.Database = db;
    if (Direct) {
        // In direct mode "h:1521/svc" gives host "h", port "1521" and service "svc". "h:svc" has
        // no port part, so HasPort stays false, and plain "svc" sets the service name alone.
        const int colon = db.indexOf(u':');
        if (colon >= 0) {
            r.HasHost = true;
            r.Host = db.left(colon);
            db = db.mid(colon + 1);
            const int sl = db.indexOf(u'/');
            if (sl >= 0) {
                r.HasPort = true;
                r.Port = db.left(sl);
                db = db.mid(sl + 1);
            }
        }
        r.ServiceName = db;
    }
    return r;
}

void GetServerList(QStringList& List)
{
    List.clear();
    try {
        QString home;
        home = Prefs().Get(Pref::CBOracleHome);
        dac::TOraServerEnumerator(dac::TOraEnvironment::FromProcess(), home).GetServerList(List);
    } catch (const rtl::Exception&) {
        // A damaged TNS file leaves the list as far as it was read.
    }
    List.sort(Qt::CaseInsensitive);
    // The stand-in needs no client: a newcomer can always log on to it.
    List.removeAll(QStringLiteral("standin"));
    // Removed and appended after the sort, so this entry stands last and once in this spelling,
    // even if the TNS file also defines it.
    List.append(QStringLiteral("standin"));
}

// Reports a failure to the user and returns an empty path, unlike GetServerList, which swallows
// the error. Callers treat empty as "no file".
QString GetCurrentTNSFilePath()
{
    try {
        QString home;
        home = Prefs().Get(Pref::CBOracleHome);
        return dac::TOraServerEnumerator(dac::TOraEnvironment::FromProcess(), home).TNSFileName();
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(e.Message());
    }
    return QString();
}

} // namespace UFrmConnections

using namespace UFrmConnections;

// Members are initialised in the order of their declaration, so Connections has to be declared
// before the two members that read from it here. Only the basic logon fields are made now;
// CreateLogonPages and CreateRowsPanels add the rest.
TFrmConnections::TFrmConnections(QWidget* owner)
    : TBaseForm(owner), Connections(new TSavedConnections(this)), MT_Connections(Connections->MT_Connections),
      CurrentDBConnectionID(Connections->CurrentDBConnectionID)
{
    setObjectName(QStringLiteral("FrmConnections"));
    setWindowTitle(QStringLiteral("Connection"));
    resize(684, 375);
    setMinimumSize(560, 368);

    auto named = [](QObject* o, const char* name) { o->setObjectName(QString::fromLatin1(name)); };

    DSConnections = new db::TDataSource(this);
    DSConnections->SetDataSet(MT_Connections);
    CreatePopupMenu();

    EUsername = new QLineEdit(this);
    named(EUsername, "EUsername");
    EPassword = new QLineEdit(this);
    named(EPassword, "EPassword");
    EPassword->setEchoMode(QLineEdit::Password);
    CBSavePassword = new QCheckBox(QStringLiteral("Save"), this);
    named(CBSavePassword, "CBSavePassword");
    CBDirectMode = new QCheckBox(QStringLiteral("Direct mode"), this);
    named(CBDirectMode, "CBDirectMode");

    NotebookConnectionMode = new QStackedWidget(this);
    named(NotebookConnectionMode, "___NotebookConnectionMode");
    // As long as the stack has no pages, setCurrentIndex does nothing; CreateLogonPages therefore
    // applies the check box state again.
    connect(CBDirectMode, &QCheckBox::toggled, this, [this](bool on) { NotebookConnectionMode->setCurrentIndex(on ? 1 : 0); });

    CBSaveRec = new QCheckBox(QStringLiteral("Save"), this);
    named(CBSaveRec, "CBSaveRec");
    CBSaveRec->setToolTip(QStringLiteral("Save connection string"));
    connect(CBSaveRec, &QCheckBox::toggled, this, [this](bool on) {
        QFont f = CBSaveRec->font();
        f.setBold(!on);
        CBSaveRec->setFont(f);
    });
    bConnect = new QPushButton(QStringLiteral("Connect"), this);
    named(bConnect, "bConnect");
    // Enter is handled in eventFilter, so the button must not also react to it as an automatic
    // default button.
    bConnect->setAutoDefault(false);
    connect(bConnect, &QPushButton::clicked, this, [this] { bConnectClick(); });
    LTest = new QLabel(QStringLiteral("Test"), this);
    named(LTest, "LTest");
    LinkLook(LTest);

    auto* right = new QFormLayout;
    right->addRow(QStringLiteral("Username"), EUsername);
    auto* pw = new QHBoxLayout;
    pw->addWidget(EPassword);
    pw->addWidget(CBSavePassword);
    auto* passwordLabel = new QLabel(QStringLiteral("Password"), this);
    passwordLabel->setBuddy(EPassword);
    right->addRow(passwordLabel, pw);
    right->addRow(CBDirectMode);
    right->addRow(NotebookConnectionMode);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CBSaveRec);
    buttons->addWidget(LTest);
    buttons->addStretch();
    buttons->addWidget(bConnect);
    right->addRow(buttons);
    FMainLayout = new QHBoxLayout(this);
    FMainLayout->addLayout(right);

    // Enter in a logon field connects (and is swallowed).
    for (QWidget* w : {static_cast<QWidget*>(EUsername), static_cast<QWidget*>(EPassword)}) w->installEventFilter(this);

    // Runs while the pages and the edit panel are still missing, which is why ClearAllFields
    // checks for them.
    ClearAllFields();

    // The list is in memory from start-up on.
    MT_Connections->Close();
    MT_Connections->CreateDataSet();
    bool haveFolder = true;
    try {
        (void)GetXMLFileName();
    } catch (const rtl::EInOutError&) {
        // A settings folder that cannot be made is reported once by the main window.
        haveFolder = false;
    }
    // Without a settings folder the table simply stays open and empty, and the form remains usable
    // for typed logons.
    if (haveFolder) {
        try {
            LoadMT();
        } catch (const rtl::Exception& e) {
            UFunc::ShowErrorMsg(e.Message());
        }
    }
    // The rows keep the order of the grid, which groups them by type, also before it is made.
    MT_Connections->SetIndexFieldNames(QStringLiteral("type"));
    // Set after the first load, so filling the table here cannot bring up the "Save?" question.
    MT_Connections->OnCheckBrowseMode = [this](db::TDataSet*) { AskSaveBeforeLeavingRow(); };
    // Comes after ClearAllFields, which switches direct mode off; the other order would lose the
    // stored preference.
    LoadPreferences();
}

// Makes a label look like a link. The hover colours and the click itself come from eventFilter,
// which has to know the label too.
void TFrmConnections::LinkLook(QLabel* l)
{
    l->setStyleSheet(QStringLiteral("color: navy"));
    l->setCursor(Qt::PointingHandCursor);
    l->installEventFilter(this);
}

void TFrmConnections::CreateLogonPages()
{
    // Safe to call repeatedly: the first widget made serves as the flag, so later calls return at
    // once.
    if (CBDataBaseList) return;
    auto named = [](QObject* o, const char* name) { o->setObjectName(QString::fromLatin1(name)); };
    // Each page is made with its parent: reparenting a parentless widget costs more.
    auto* tns = new QWidget(NotebookConnectionMode);
    named(tns, "TNS");
    auto* tnsForm = new QFormLayout(tns);
    CBDataBaseList = new QComboBox(tns);
    named(CBDataBaseList, "CBDataBaseList");
    CBDataBaseList->setEditable(true);
    CBDataBaseList->setMaxVisibleItems(10);
    CBConnectMode = new QComboBox(tns);
    named(CBConnectMode, "CBConnectMode");
    CBConnectMode->addItems(USavedConnections::ConnectModeTexts());
    LOpenTNSFile = new QLabel(QStringLiteral("Open TNS File"), tns);
    named(LOpenTNSFile, "LOpenTNSFile");
    tnsForm->addRow(QStringLiteral("Database"), CBDataBaseList);
    tnsForm->addRow(QStringLiteral("Connect as"), CBConnectMode);
    tnsForm->addRow(QString(), LOpenTNSFile);
    auto* direct = new QWidget(NotebookConnectionMode);
    named(direct, "Direct");
    auto* dirForm = new QFormLayout(direct);
    EHost = new QLineEdit(direct);
    named(EHost, "EHost");
    EPort = new QLineEdit(QStringLiteral("1521"), direct);
    named(EPort, "EPort");
    RBServiceName = new QRadioButton(QStringLiteral("Service name:"), direct);
    named(RBServiceName, "RBServiceName");
    RBServiceName->setChecked(true);
    RBSID = new QRadioButton(QStringLiteral("SID:"), direct);
    named(RBSID, "RBSID");
    EServiceName = new QLineEdit(direct);
    named(EServiceName, "EServiceName");
    // One list of the seven modes on both pages, kept in step by index.
    CBConnectMode2 = new QComboBox(direct);
    named(CBConnectMode2, "CBConnectMode2");
    CBConnectMode2->addItems(USavedConnections::ConnectModeTexts());
    dirForm->addRow(QStringLiteral("Host:"), EHost);
    dirForm->addRow(QStringLiteral("Port:"), EPort);
    auto* rb = new QHBoxLayout;
    rb->addWidget(RBServiceName);
    rb->addWidget(RBSID);
    dirForm->addRow(rb);
    dirForm->addRow(QString(), EServiceName);
    // The field holds what the radio above it names.
    EServiceName->setAccessibleName(RBServiceName->text());
    // The two radio buttons exclude each other, so watching one is enough: when it goes off, the
    // SID button is the checked one.
    connect(RBServiceName, &QRadioButton::toggled, EServiceName,
            [this](bool on) { EServiceName->setAccessibleName((on ? RBServiceName : RBSID)->text()); });
    dirForm->addRow(QStringLiteral("Connect as"), CBConnectMode2);
    // The order fixes the page indexes, TNS 0 and Direct 1, which IsDirectPage, SetDirectMode and
    // the check box handler rely on.
    NotebookConnectionMode->addWidget(tns);
    NotebookConnectionMode->addWidget(direct);
    // The pair does not loop, because currentIndexChanged fires only on a real change: the echo
    // finds the index already set. Code can thus read CBConnectMode whichever page is showing.
    connect(CBConnectMode, &QComboBox::currentIndexChanged, CBConnectMode2, &QComboBox::setCurrentIndex);
    connect(CBConnectMode2, &QComboBox::currentIndexChanged, CBConnectMode, &QComboBox::setCurrentIndex);
    LinkLook(LOpenTNSFile);
    for (QWidget* w : {static_cast<QWidget*>(CBDataBaseList), static_cast<QWidget*>(EHost), static_cast<QWidget*>(EPort),
                       static_cast<QWidget*>(EServiceName)})
        w->installEventFilter(this);
    // The check box may have been set before there were any pages, for example by LoadPreferences.
    NotebookConnectionMode->setCurrentIndex(CBDirectMode->isChecked() ? 1 : 0);
    FillServerList();
}

void TFrmConnections::LoadPreferences()
{
    SetDirectMode(Prefs().Get(Pref::CBDirectMode));
    // A grid that does not exist yet is skipped here; CreateRowsPanels loads the same preferences
    // when it makes one.
    if (DBGridConnections) UPreferences::LoadGridPreferences(DBGridConnections);
}

void TFrmConnections::CreateRowsPanels()
{
    // The grid marks the panels as made. They are built once, on the first show.
    if (DBGridConnections) return;
    DBGridConnections = new grid::TDBGridEh(this);
    DBGridConnections->setObjectName(QStringLiteral("DBGridConnections"));
    DBGridConnections->SetReadOnly(true);
    DBGridConnections->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridConnections->SetOptions(DBGridConnections->Options() | grid::dgRowSelect);
    DBGridConnections->SetOptionsEh(DBGridConnections->OptionsEh() | grid::dghAutoSortMarking | grid::dghMultiSortMarking);
    DBGridConnections->SetSortLocal(true);
    DBGridConnections->SetRowColorFieldName(QStringLiteral("RowColor"));
    DBGridConnections->SearchPanel().SetVisible(true);
    DBGridConnections->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridConnections, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu->popup(DBGridConnections->viewport()->mapToGlobal(p)); });
    connect(DBGridConnections, &QAbstractItemView::doubleClicked, this, [this] { ConnectByGridRow(); });
    DBGridConnections->installEventFilter(this);
    DBGridConnections->SetDataSource(DSConnections);
    SetUpGridColumns();
    grid::TGridDataGroupingEh& groups = DBGridConnections->DataGrouping();
    groups.SetGroupPanelVisible(true);
    groups.SetDefaultStateExpanded(true);
    // SetUpGridColumns leaves the "type" column hidden; the rows show their type through this
    // group level instead.
    groups.AddGroupLevel(QStringLiteral("type"));
    groups.SetActive(true);
    UPreferences::LoadGridPreferences(DBGridConnections);

    CreateEditPanel();
    CreateToolBar();
    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    left->addWidget(TBConnBtns);
    left->addWidget(DBGridConnections, 1);
    // Position 0 puts the list to the left of the logon fields, and the stretch of 1 gives it the
    // extra width.
    FMainLayout->insertLayout(0, left, 1);
}

void TFrmConnections::AskSaveBeforeLeavingRow()
{
    db::TMemTableEh* t = MT_Connections;
    // The table raises this handler on leaving a row; in any state but edit or insert there is
    // nothing to save, so no question appears.
    if (t->State() != db::dsEdit && t->State() != db::dsInsert) return;
    if (UFunc::UserQ(QStringLiteral("Save?"))) t->Post();
    else t->Cancel();
}

// Names the ini section for the column layout, "FrmConnections.DBGridConnections" with the names
// set in this class. The grid must exist, and saving and restoring must both use this method to
// meet in the same section.
QString TFrmConnections::GridLayoutSection() const
{
    return objectName() + u'.' + DBGridConnections->objectName();
}

void TFrmConnections::SetUpGridColumns()
{
    grid::TDBGridColumnsEh& cols = DBGridConnections->Columns();
    cols.BeginUpdate();
    cols.Clear();
    const struct {
        const char* Field;
        const char* Caption;
        bool Visible;
    } shown[] = {{"username", "Username", true},   {"DBAndDirect", "Database", true}, {"type", "Type", false},
                 {"savepassword", "Password", true}, {"favorit", "Favorit", false},   {"LastConnection", "Last Connection", true},
                 {"note", "Note", true}};
    for (const auto& c : shown) {
        grid::TColumnEh* col = cols.Add();
        col->SetFieldName(QString::fromLatin1(c.Field));
        col->Title().SetCaption(QString::fromLatin1(c.Caption));
        col->SetVisible(c.Visible);
        // The view compares the text; comparing the plain char pointers would compare addresses.
        if (QByteArrayView(c.Field) == "savepassword" || QByteArrayView(c.Field) == "favorit") col->SetCheckboxes(true);
        if (QByteArrayView(c.Field) == "LastConnection")
            col->SetDisplayFormat(rtl::FormatSettings().ShortDateFormat + u' ' + rtl::FormatSettings().ShortTimeFormat);
    }
    cols.EndUpdate();
}

TFrmConnections::~TFrmConnections()
{
    // The handler captures this form, so it is detached before the form goes away and the table
    // cannot call into a half-destroyed object.
    MT_Connections->OnCheckBrowseMode = nullptr;
    if (FrmConnections == this) FrmConnections = nullptr;
}

void TFrmConnections::FillServerList()
{
    if (!CBDataBaseList) return;   // the pages fill it when they are made
    // Clearing and refilling the combo box changes its edit text, so what the user typed is kept
    // aside and put back afterwards.
    const QString typed = CBDataBaseList->currentText();
    QStringList list;
    GetServerList(list);
    CBDataBaseList->clear();
    CBDataBaseList->addItems(list);
    CBDataBaseList->setCurrentText(typed);
}

// Serves three kinds of watched widgets: the two link labels, the logon fields and the grid.
// Events handled here return true and stop; the rest goes on to the base class.
bool TFrmConnections::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LTest || watched == LOpenTNSFile) {
        auto* l = static_cast<QLabel*>(watched);
        if (event->type() == QEvent::Enter) l->setStyleSheet(QStringLiteral("color: blue"));
        else if (event->type() == QEvent::Leave) l->setStyleSheet(QStringLiteral("color: navy"));
        else if (event->type() == QEvent::MouseButtonRelease) {
            if (l == LTest) TestConnect(false);
            else {
                const QString file = GetCurrentTNSFilePath();
                if (!file.isEmpty() && QFileInfo::exists(file)) vcl::UI().OpenUrl(QUrl::fromLocalFile(file));
                else UFunc::ShowInfoMsg(QStringLiteral("TNS file not found."));
            }
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter in the grid uses the selected row, in a logon field the typed data. With an
            // empty grid the key does nothing but is still swallowed.
            if (watched == DBGridConnections) {
                if (!MT_Connections->IsEmpty()) ConnectByGridRow();
            } else {
                bConnectClick();
            }
            return true;
        }
    }
    return TBaseForm::eventFilter(watched, event);
}

void TFrmConnections::setVisible(bool visible)
{
    // Made before the window shows, so they show with it.
    if (visible) {
        CreateLogonPages();
        CreateRowsPanels();
    }
    TBaseForm::setVisible(visible);
}

// Reloads the rows from storage on each show, then restores the column layout and refreshes the
// server list if needed. The grid can be used without a check because setVisible makes it before
// the base class shows the window.
void TFrmConnections::showEvent(QShowEvent* event)
{
    TBaseForm::showEvent(event);
    TMainWindow* main = UMainWindow::Get();
    if (main) main->IniPropStorageEh.RestoreForm(this);
    try {
        LoadMT();
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(e.Message());
    }
    if (main && !main->IniPropStorageEh.IniFileName.isEmpty()) {
        try {
            DBGridConnections->RestoreColumnsLayoutIni(rtl::TIniFile(main->IniPropStorageEh.IniFileName),
                                                       GridLayoutSection());
        } catch (const rtl::Exception&) {
            // An unreadable layout file leaves the grid as it is.
        }
    }
    UpdateConnTypeListInCBox();
    // A TNS file changed since the last look gives its aliases anew.
    const QString tns = GetCurrentTNSFilePath();
    bool changed = false;
    if (tns != FTNSFileInfo.FFileName) {
        // Another file (a new Oracle home): its aliases unless neither file exists.
        changed = FTNSFileInfo.FFileRec.FExist;
        // The old file's existence is read before this call and the new one's after it, so a move
        // between a missing and an existing file, in either direction, refreshes the list.
        FTNSFileInfo.SetFileName(tns);
        changed = changed || FTNSFileInfo.FFileRec.FExist;
    } else {
        changed = FTNSFileInfo.FileChanged();
    }
    if (changed) FillServerList();
    if (MT_Connections->IsEmpty()) EUsername->setFocus();
}

void TFrmConnections::hideEvent(QHideEvent* event)
{
    // An open edit panel is cancelled first.
    if (SBConnAddProps->isVisible()) VisibleEditConnMode(false);
    // Cancelled without asking, so a half-edited row is dropped and cannot raise the "Save?"
    // question once the window is hidden.
    if (MT_Connections->State() == db::dsEdit || MT_Connections->State() == db::dsInsert) MT_Connections->Cancel();
    TMainWindow* main = UMainWindow::Get();
    if (main) main->IniPropStorageEh.SaveForm(this);
    if (main && !main->IniPropStorageEh.IniFileName.isEmpty()) {
        try {
            rtl::TIniFile ini(main->IniPropStorageEh.IniFileName);
            DBGridConnections->SaveColumnsLayoutIni(ini, GridLayoutSection());
            ini.UpdateFile();
        } catch (const rtl::Exception& e) {
            UFunc::ShowErrorMsg(e.Message());
        }
    }
    TBaseForm::hideEvent(event);
}

void TFrmConnections::ShowLogonDialog()
{
    // An earlier use may have left the form in choose mode, where the button and a double-click
    // would only pick a row and not log on.
    SetChooseType(ctConnect);
    vcl::UI().ExecDialog(this);
}

void TFrmConnections::SetChooseType(TChooseType Value)
{
    // This field decides in bConnectClick and ConnectByGridRow whether to log on or just to
    // accept; the caption only follows it.
    FChooseType = Value;
    bConnect->setText(Value == ctChoose ? QStringLiteral("Choose") : QStringLiteral("Connect"));
}

void TFrmConnections::ForgetTypedPassword()
{
    UPasswordFields::ForgetText(EPassword);
}

void TFrmConnections::ClearAllFields()
{
    EUsername->clear();
    ForgetTypedPassword();
    CBSavePassword->setChecked(true);
    CBSaveRec->setChecked(true);
    // The pages and the edit panel start empty when they are made later.
    if (CBDataBaseList) {
        CBDataBaseList->setCurrentText(QString());
        EHost->clear();
        EServiceName->clear();
        CBConnectMode->setCurrentIndex(0);
        EPort->setText(QStringLiteral("1521"));
        RBServiceName->setChecked(true);
    }
    if (SBConnAddProps) {
        CBType->setCurrentText(QString());
        ColorBox1->SetNone();
    }
    SetDirectMode(false);
}

bool TFrmConnections::IsDirectPage() const { return NotebookConnectionMode->currentIndex() == 1; }

void TFrmConnections::SetDirectMode(bool Direct)
{
    CBDirectMode->setChecked(Direct);
    // Needed beside the check box, whose toggled signal does not fire when the box already has
    // this state.
    NotebookConnectionMode->setCurrentIndex(Direct ? 1 : 0);
}

// Gives the alias as typed in TNS mode. In direct mode host "h", port "1521" and service "svc"
// give "h:1521:sn=svc", and with the SID button checked "h:1521:sid=svc".
QString TFrmConnections::GetDatabaseString()
{
    CreateLogonPages();
    if (!CBDirectMode->isChecked()) return CBDataBaseList->currentText();
    return EHost->text() + u':' + EPort->text() + u':'
           + (RBServiceName->isChecked() ? QStringLiteral("sn=") : QStringLiteral("sid=")) + EServiceName->text();
}

// Answers whether the grid row should be used in place of typed data. It is therefore false when
// there are no saved rows, even if all fields are empty. The port is left out of the test because
// it is preset to 1521.
bool TFrmConnections::IsEmptyConnParams()
{
    CreateLogonPages();
    if (MT_Connections->IsEmpty() || !EUsername->text().isEmpty() || !EPassword->text().isEmpty()) return false;
    return IsDirectPage() ? EHost->text().isEmpty() && EServiceName->text().isEmpty()
                          : CBDataBaseList->currentText().isEmpty();
}

// Spreads a connection string typed as user name over the proper fields. Parts missing from the
// text leave their fields alone, so "u@db" keeps a password already typed. A plain user name
// changes nothing.
void TFrmConnections::UsernameIsConnectionString()
{
    CreateLogonPages();
    const TTypedLogon r = ParseConnectionString(EUsername->text(), IsDirectPage());
    if (!r.Changed) return;
    EUsername->setText(r.Username);
    if (r.HasPassword) EPassword->setText(r.Password);
    if (r.HasDatabase) {
        if (IsDirectPage()) {
            if (r.HasHost) EHost->setText(r.Host);
            if (r.HasPort) EPort->setText(r.Port);
            EServiceName->setText(r.ServiceName);
        } else {
            CBDataBaseList->setCurrentText(r.Database);
        }
    }
    // Set for any recognised string, so one without a suffix puts the mode back to index 0. The
    // combo box on the direct page follows through its signal.
    CBConnectMode->setCurrentIndex(r.ModeIndex);
}

void TFrmConnections::bConnectClick()
{
    CreateLogonPages();
    if (IsEmptyConnParams()) {
        ConnectByGridRow();
        return;
    }
    // Has to run before either branch, since both read the user name, password and database from
    // the separate fields.
    UsernameIsConnectionString();
    if (FChooseType == ctConnect) DoConnectFromButton();
    else DoChooseFromButton();
}

void TFrmConnections::ConnectByGridRow()
{
    if (MT_Connections->IsEmpty()) return;
    if (FChooseType == ctConnect) DoConnectFromGrid();
    else done(QDialog::Accepted);
}

namespace {
// Both helpers read the table's current row, so the caller has to position the table first.
QString Str(db::TMemTableEh* t, const char* name) { return t->FieldByName(QString::fromLatin1(name))->AsString(); }
int Int(db::TMemTableEh* t, const char* name) { return t->FieldByName(QString::fromLatin1(name))->AsInteger(); }
} // namespace

void TFrmConnections::DoConnectFromGrid()
{
    db::TMemTableEh* t = MT_Connections;
    // The row's values are copied into locals first, so the prompt and the logon work with this
    // row even if the table moves meanwhile.
    const QString server = GetDatabaseStringFromMT();
    const int id = Int(t, "ID");
    const QString user = Str(t, "username");
    const QString mode = Str(t, "mode");
    const bool direct = Int(t, "ConnType") != 0;
    QString password;
    // The prompt appears only when the saved row yields no password. It lets just the password be
    // typed; Cancel returns to the list without a logon attempt.
    if (!Connections->SavedPassword(password)) {
        if (UFrmConnPassword::ShowFrmConnPasswordDialog(user, password, server, USavedConnections::ConnectModeIndex(mode),
                                                        true)
            != QDialog::Accepted)
            return;
    }
    TMainWindow* main = UMainWindow::Get();
    if (!main->ReconnectDatabase(id, user, password, server, mode, direct)) return;
    // The session state is checked as well as the result above; the dialog closes only with a live
    // connection.
    if (DM->OraSessionMain->Connected()) {
        main->ActiveConnectionSettings.SetSettings();
        done(QDialog::Accepted);
    }
}

void TFrmConnections::DoConnectFromButton()
{
    CreateLogonPages();
    TMainWindow* main = UMainWindow::Get();
    // Passes 0 as the connection ID, because typed data is not tied to a saved row at this point.
    if (!main->ReconnectDatabase(0, EUsername->text(), EPassword->text(), GetDatabaseString(),
                                 CBConnectMode->currentText(), CBDirectMode->isChecked()))
        return;
    // False when "Save" is off; the logon then keeps no row and the steps inside are skipped. On
    // true the table stands on the row just posted, so its ID can be read directly.
    if (SaveConnectionInfoFromControls()) {
        // The logon now stands for the saved row, so its settings and marks follow it.
        CurrentDBConnectionID = Int(MT_Connections, "ID");
        AddConnectionInfo(CurrentDBConnectionID);
        main->ActiveConnectionSettings.SetSettings();
        // Must follow the assignment of CurrentDBConnectionID, which the panel compares with each
        // row's ID to place its mark.
        if (FrmConnList) FrmConnList->UpdateConnListFromDS();
    }
    if (DM->OraSessionMain->Connected()) {
        // Used: the session has it, the saved row its cipher text.
        ForgetTypedPassword();
        done(QDialog::Accepted);
    }
}

void TFrmConnections::DoChooseFromButton()
{
    // Choosing needs a saved row, and SaveConnectionInfoFromControls does nothing while this box
    // is off, so it is forced on.
    CBSaveRec->setChecked(true);
    if (EUsername->text().isEmpty()) {
        UFunc::ShowErrorMsg(QStringLiteral("Username is empty"));
        return;
    }
    if (EPassword->text().isEmpty()) {
        UFunc::ShowErrorMsg(QStringLiteral("Password is empty"));
        return;
    }
    SaveConnectionInfoFromControls();
    // The step before changes only the table in memory; this one stores the list before the dialog
    // closes.
    SaveMT();
    done(QDialog::Accepted);
}

bool TFrmConnections::SaveConnectionInfoFromControls()
{
    CreateLogonPages();
    if (!CBSaveRec->isChecked()) return false;
    db::TMemTableEh* t = MT_Connections;
    const bool direct = CBDirectMode->isChecked();
    // A saved row that matches the typed logon is updated in place; otherwise a new one is added,
    // so repeated logons do not pile up duplicates. The last argument uses the same coding as the
    // SnOrSID field, 0 for service name and 1 for SID.
    if (Connections->LocateTypedLogon(EUsername->text(), direct, CBDataBaseList->currentText(), EHost->text(),
                                      EPort->text(), EServiceName->text(), RBServiceName->isChecked() ? 0 : 1))
        t->Edit();
    else
        t->Append();
    SaveFromControlToDS();
    t->Post();
    return true;
}

// Writes the controls into the current row, which must already be in edit or insert state; the
// caller posts it. Fields of both pages are written whatever the mode, and ConnType tells which of
// them apply. The password is stored coded, or as an empty text when its "Save" box is off.
void TFrmConnections::SaveFromControlToDS()
{
    db::TMemTableEh* t = MT_Connections;
    auto set = [t](const char* name, const QVariant& v) { t->FieldByName(QString::fromLatin1(name))->SetValue(v); };
    set("username", EUsername->text());
    set("password", CBSavePassword->isChecked() ? UFunc::CodePassw(EPassword->text()) : QString());
    set("database", CBDataBaseList->currentText());
    set("mode", CBConnectMode->currentText());
    set("ConnType", CBDirectMode->isChecked() ? 1 : 0);
    set("Host", EHost->text());
    set("Port", EPort->text());
    set("ServiceName", EServiceName->text());
    set("SnOrSID", RBServiceName->isChecked() ? 0 : 1);
    SaveEditPanelToDS();
}

// Tries a logon on the background session without touching the main one. FromGrid forces the
// current row; otherwise the typed data is used, or the row if the fields are empty. The outcome
// is collected in label and error and shown only after the lock is released.
void TFrmConnections::TestConnect(bool FromGrid)
{
    CreateLogonPages();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets the wait cursor appear before the connection attempt blocks this thread.
    QApplication::processEvents();
    QString label, error;
    {
        // The background session is shared with the load of the user's objects;
        // it is held only while the test uses it, never across the message.
        QMutexLocker lock(&DM->DopSessionLock());
        dac::TOraSession* s = DM->OraSessionMainDop;
        try {
            // The session may still be open from other work; it is closed before new logon data is
            // set, and an error while closing does not matter to the test.
            s->Disconnect();
        } catch (const rtl::Exception&) {
        }
        UsernameIsConnectionString();
        QString user, password, server;
        bool direct = false;
        int mode = 0;
        if (FromGrid || IsEmptyConnParams()) {
            if (MT_Connections->IsEmpty()) {
                // This early exit skips the restore further down, so it has to undo the override
                // cursor itself.
                QApplication::restoreOverrideCursor();
                return;
            }
            user = Str(MT_Connections, "username");
            // No prompt here, unlike a logon from the grid: a row without a stored password is
            // tested with what decoding its field gives.
            password = UFunc::DecodePassw(Str(MT_Connections, "password"));
            server = GetDatabaseStringFromMT();
            direct = Int(MT_Connections, "ConnType") == 1;
            mode = USavedConnections::ConnectModeIndex(Str(MT_Connections, "mode"));
        } else {
            user = EUsername->text();
            password = EPassword->text();
            server = GetDatabaseString();
            direct = CBDirectMode->isChecked();
            mode = CBConnectMode->currentIndex();
        }
        s->SetUsername(user);
        s->SetPassword(password);
        s->SetServer(server);
        s->SetDirect(direct);
        s->SetConnectMode(USavedConnections::ConnectModeOf(mode));
        s->SetHomeName(Prefs().Get(Pref::CBOracleHome));
        label = server.isEmpty() ? user : user + u'@' + server;
        try {
            s->Connect();
        } catch (const rtl::Exception& e) {
            // Only remembered here, so that the session is still closed and its password cleared
            // below after a failed attempt.
            error = e.Message();
        }
        try {
            s->Disconnect();
        } catch (const rtl::Exception&) {
        }
        // The tested password is not kept (the session's next use copies the main logon).
        s->SetPassword(QString());
        // Overwrites the local copy of the password as soon as the attempt is over, before the
        // message waits for the user.
        rtl::Wipe(password);
    }
    // Restored before the message, which would otherwise be shown under a wait cursor.
    QApplication::restoreOverrideCursor();
    if (error.isEmpty()) UFunc::ShowInfoMsg(label + u'\n' + QStringLiteral("Successfully connected!"));
    else UFunc::ShowErrorMsg(label + u'\n' + error);
}

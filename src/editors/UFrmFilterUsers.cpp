/*
 * Edits, tests and stores the default user names and the where and order by clauses that shape the
 * query listing database users. The controls hold the working values, the settings file holds the
 * lasting ones, and FSaved remembers the file's content as last read or written. OK runs the query
 * as a test, then saves; closing the dialog in either way reloads the controls from the file.
 * DoChangeUsersFilterForDataSet builds the users dataset's SQL from the controls, so it is meant
 * to follow a load or a close.
 */
#include "editors/UFrmFilterUsers.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_Strings.h"
#include "core/UMainWindow.h"
#include "platform/dac/OraAccess.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/rtl/DamagedFiles.h"
#include "platform/rtl/SharedFileSave.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/vcl/Forms.h"

TFrmFilterUsers* FrmFilterUsers = nullptr;

TFrmFilterUsers* UFrmFilterUsers::Form()
{
    // Created on first use and kept in the global; the destructor clears the global, so a later
    // call makes a new form.
    if (!FrmFilterUsers) FrmFilterUsers = new TFrmFilterUsers();
    return FrmFilterUsers;
}

namespace {

// Written in the order of TReadFile::Values and of the array in Values(). Reading goes by line
// position and ignores the key text, so reordering these would not reorder the values read from
// existing files.
const char* const kKeys[3] = {"DefualtUser:", "WhereClause:", "OrderByClause:"};

// The users query's text with the given clauses.
QString UsersSQL(const QString& where, const QString& order)
{
    QString sql = QStringLiteral("select username from sys.all_users");
    // Trailing white space only: a where clause may start with a comment line.
    const QString w = where.trimmed();
    const QString o = order.trimmed();
    // Each clause starts on its own line, so a "--" comment ending the where clause cannot swallow
    // the order by. With "username <> 'SYS'" and "username" the text ends in "where username <>
    // 'SYS'", then "order by username"; an empty clause leaves out its keyword too.
    if (!w.isEmpty()) sql += QStringLiteral("\nwhere ") + w;
    if (!o.isEmpty()) sql += QStringLiteral("\norder by ") + o;
    return sql;
}

// Values are filled only when Damage is empty, so callers test Damage first.
struct TReadFile {
    std::array<QString, 3> Values;
    QString Damage;   // why the file cannot be read as its three lines; empty when it can
};

// The file's three values; raises EFOpenError when it cannot be read.
TReadFile ReadSetupFile(const QString& fileName)
{
    TReadFile r;
    const QString text = rtl::LoadTextFile(fileName);
    if (text.contains(QChar(u'\0'))) {
        r.Damage = QStringLiteral("it holds NUL characters, so it is no text in any encoding the program reads");
        return r;
    }
    if (text.trimmed().isEmpty()) {
        r.Damage = QStringLiteral("it is empty");
        return r;
    }
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    // Three lines that each end in a break split into four parts, the last one empty. An empty
    // order by clause is not lost here, because its line still carries the key.
    if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();   // the last line's break
    if (lines.size() < 3) {
        r.Damage = QStringLiteral("it holds %1 of its three lines").arg(lines.size());
        return r;
    }
    for (int i = 0; i < 3; ++i) {
        const QString& line = lines.at(i);
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Cuts at the first colon only, so colons inside a value survive; a line without a colon
        // is taken whole as the value.
        r.Values[size_t(i)] = UFunc::DecompressStringFromOneLine(colon < 0 ? line : line.mid(colon + 1));
    }
    return r;
}

// Each value is folded into one line because the reader finds values by line number; a raw line
// break in a clause would shift those after it.
void WriteSetupFile(const QString& fileName, const std::array<QString, 3>& values)
{
    QString text;
    for (int i = 0; i < 3; ++i)
        text += QLatin1String(kKeys[i]) + UFunc::CompressStringToOneLine(values[size_t(i)]) + QStringLiteral("\r\n");
    rtl::SaveTextFile(fileName, text, rtl::TTextEncoding::Utf8);
}

} // namespace

TFrmFilterUsers::TFrmFilterUsers(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmFilterUsers"));
    setWindowTitle(QStringLiteral("Users Filter"));
    auto* box = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Default Users"), this);
    auto* groupBox = new QVBoxLayout(group);
    EDefualtUser = new QLineEdit(group);
    EDefualtUser->setObjectName(QStringLiteral("EDefualtUser"));
    groupBox->addWidget(EDefualtUser);
    groupBox->addWidget(new QLabel(QStringLiteral("You can specify several users with semicolon (;) delimiter\n"
                                                  "The application chooses the first available.\n"
                                                  "example:  SCOTT;SYSTEM;PUBLIC"),
                                   group));
    auto* pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    SMWhereClause = new editor::TSyntaxMemo(pages);
    SMWhereClause->setObjectName(QStringLiteral("SMWhereClause"));
    SMOrderByClause = new editor::TSyntaxMemo(pages);
    SMOrderByClause->setObjectName(QStringLiteral("SMOrderByClause"));
    for (editor::TSyntaxMemo* memo : {SMWhereClause, SMOrderByClause}) {
        if (DM) memo->SetSyntAnalyzer(DM->SyntAnalyzerPLSQL);
        // The edit controls get key presses before the dialog does, so Escape has to be caught on
        // them.
        memo->installEventFilter(this);
    }
    EDefualtUser->installEventFilter(this);
    pages->addTab(SMWhereClause, QStringLiteral("Where clause"));
    pages->addTab(SMOrderByClause, QStringLiteral("Order by clause"));
    auto* buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // OK closes the dialog itself once the clauses passed their test.
    connect(btnOK, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    box->addWidget(group);
    box->addWidget(pages, 1);
    box->addWidget(buttons);
    resize(460, 400);
    // A damaged file leaves the defaults in place.
    SetDefaults();
    try {
        LoadSetup();
    } catch (const rtl::EInOutError&) {
        // A settings folder that cannot be made is reported once the main window shows (an
        // unreadable file by the next save); until then the defaults stand.
    }
}

TFrmFilterUsers::~TFrmFilterUsers()
{
    if (FrmFilterUsers == this) FrmFilterUsers = nullptr;
}

QString TFrmFilterUsers::SetupFileName() { return UFunc::GetProgramSettingsDir() + QStringLiteral("UsersFilter.dat"); }

// Only the user list is trimmed; the clauses come back exactly as typed. The order matches kKeys.
TFrmFilterUsers::TValues TFrmFilterUsers::Values() const
{
    return {EDefualtUser->text().trimmed(), SMWhereClause->Text(), SMOrderByClause->Text()};
}

void TFrmFilterUsers::SetValues(const TValues& v)
{
    EDefualtUser->setText(v[0]);
    SMWhereClause->SetText(v[1]);
    SMOrderByClause->SetText(v[2]);
}

void TFrmFilterUsers::SetDefaults()
{
    // Without the data module there are no default texts, and the controls stay as they are.
    if (!DM) return;
    SetValues({QString(), DM->TS->TextsCollection()->GetText(QStringLiteral("UsersFilterWhere")),
               DM->TS->TextsCollection()->GetText(QStringLiteral("UsersFilterOrderBy"))});
}

// FSaved is set only after a good read. With a missing or damaged file it is empty, which tells
// SaveSetup that it has no base to merge against.
void TFrmFilterUsers::LoadSetup()
{
    const QString fileName = SetupFileName();
    if (!QFileInfo::exists(fileName)) {
        FSaved.reset();
        SetDefaults();
        return;
    }
    const TReadFile read = ReadSetupFile(fileName);
    if (!read.Damage.isEmpty()) {
        // The controls keep what they hold (the defaults at start-up); the next OK writes anew.
        rtl::KeepDamagedFile(fileName, read.Damage);
        FSaved.reset();
        return;
    }
    SetValues(read.Values);
    FSaved = read.Values;
}

void TFrmFilterUsers::SaveSetup()
{
    const QString fileName = SetupFileName();
    TValues mine = Values();
    // Taken before the file is read and held until the method returns, so that reading, merging
    // and writing happen under one lock.
    rtl::TFileSaveLock lock(fileName);
    if (QFileInfo::exists(fileName)) {
        const TReadFile disk = ReadSetupFile(fileName);
        if (!disk.Damage.isEmpty()) {
            rtl::KeepDamagedCopy(fileName, disk.Damage + QStringLiteral("; it was written anew"));
        } else if (FSaved) {
            // A value this copy did not change keeps what another copy saved since.
            for (size_t i = 0; i < mine.size(); ++i)
                if (mine[i] == (*FSaved)[i]) mine[i] = disk.Values[i];
        }
    }
    WriteSetupFile(fileName, mine);
    FSaved = mine;
}

void TFrmFilterUsers::btnOKClick()
{
    EDefualtUser->setText(EDefualtUser->text().trimmed());
    if (DM) {
        // The test runs on a shared query object, replacing its SQL text; it is closed again on
        // success and on failure.
        dac::TOraQuery* q = DM->OraQuery1;
        q->Close();
        const QString sql = UsersSQL(SMWhereClause->Text(), SMOrderByClause->Text());
        q->SetSQL(sql);
        try {
            q->Open();
        } catch (const rtl::Exception& e) {
            q->Close();
            UFunc::ShowErrorMsg(QStringLiteral("SQL statement with errors:\n") + e.Message() + QStringLiteral("\n\n") + sql);
            // Leaves the dialog open with the typed text intact and nothing saved.
            return;
        }
        q->Close();
    }
    SaveSetup();
    // Must come after SaveSetup: accept ends in done(), which reloads the file and would otherwise
    // bring back the old values. That reload also shows any values merged in from another copy.
    accept();
}

void TFrmFilterUsers::done(int r)
{
    TBaseForm::done(r);
    // What OK did not save is dropped: the controls show the file again.
    LoadSetup();
}

// Leaves the dataset closed with its new SQL; the caller has to open it.
void TFrmFilterUsers::DoChangeUsersFilterForDataSet()
{
    if (!DM_SPR) return;
    DM_SPR->QUsers->Close();
    DM_SPR->QUsers->SetSQL(UFunc::Delete__Comments(UsersSQL(SMWhereClause->Text(), SMOrderByClause->Text())));
}

bool TFrmFilterUsers::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
        && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        reject();
        // Consumes the key, so the edit control does not handle Escape as well. Escape with a
        // modifier goes through to it.
        return true;
    }
    return TBaseForm::eventFilter(watched, event);
}

void TFrmFilterUsers::showEvent(QShowEvent* e)
{
    // Centres the dialog over the main window each time it is shown; while that window is hidden
    // or absent, the position is left alone.
    if (QMainWindow* main = UMainWindow::Form(); main && main->isVisible()) {
        QRect r = frameGeometry();
        r.moveCenter(main->frameGeometry().center());
        move(r.topLeft());
    }
    TBaseForm::showEvent(e);
}

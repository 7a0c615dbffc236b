/*
 * Edits a database link and writes its drop and create statements. LoadData reads the user name
 * and host in the background, and the form falls back to creating a link when no row is found.
 * CheckBeforeGenerateSQL settles the questions that need the user, among them whether a password
 * may be lost, and leaves the answer in FWithoutPassword for GenerateSQL. The generated text shows
 * a mask for each password, and SendFilter supplies the real ones in the same order. The two link
 * labels query the main session, so they refuse to run while the load is using it.
 */
#include "editors/UFrmEditorDB_Link.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

#include "core/UDM.h"
#include "core/UFrmTextEditor.h"
#include "core/UFunc.h"
#include "core/UFunc_Messages.h"
#include "core/UFunc_OraHelpers.h"
#include "core/UObjectsOperations.h"
#include "core/UPasswordFields.h"
#include "core/UPreferenceAppliers.h"
#include "editors/UEditorControls.h"
#include "editors/UObjectEditors.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQLText.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/Forms.h"

namespace {

UEditorControls::TLinkLabel* LinkLabel(QWidget* parent, const char* name, const QString& caption)
{
    auto* l = new UEditorControls::TLinkLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// A user name by the identifier rule; CURRENT_USER stays a keyword.
QString UserName(const QString& text)
{
    // Tested first and in any letter case, so that current_user never goes through the rule for
    // ordinary names.
    if (text.compare(QLatin1String("CURRENT_USER"), Qt::CaseInsensitive) == 0) return QStringLiteral("CURRENT_USER");
    return UFunc::AnsiUpperCaseForObjNameIgnoreCase(text);
}

} // namespace

// Builds the three groups and wires the handlers before FormCreate. The owner text set at the end
// is a default that LoadData replaces.
TFrmEditorDB_Link::TFrmEditorDB_Link(QWidget* owner, const QString& ACaption)
    : TFrmTemplateObjectEditor(owner, ACaption.isEmpty() ? QStringLiteral("Edit Database link") : ACaption)
{
    setObjectName(QStringLiteral("FrmEditorDB_Link"));
    resize(629, 292 + 40);
    setMinimumSize(645, 330);
    PanelDBLink = new QWidget(this);
    PanelDBLink->setObjectName(QStringLiteral("PanelDBLink"));
    auto* main = new QVBoxLayout(PanelDBLink);
    const auto edit = [](QWidget* parent, const char* name) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QLatin1String(name));
        // The common limit for names. The database field raises it below, because a full connect
        // descriptor can be far longer than an identifier.
        e->setMaxLength(128);
        return e;
    };
    const auto check = [](QWidget* parent, const char* name, const QString& caption) {
        auto* c = new QCheckBox(caption, parent);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    auto* link = new QGroupBox(QStringLiteral("Database link"), PanelDBLink);
    link->setObjectName(QStringLiteral("GBDatabaseLink"));
    auto* lg = new QGridLayout(link);
    CBOwner = edit(link, "CBOwner");
    // The owner is set by code and not typed. The user chooses between a private and a public link
    // with the Public box.
    UEditorControls::SetFixed(CBOwner);
    EName = edit(link, "EName");
    CBShared = check(link, "CBShared", QStringLiteral("Shared"));
    CBPublic = check(link, "CBPublic", QStringLiteral("Public"));
    UEditorControls::AddRow(lg, 0, 0, QStringLiteral("Owner"), CBOwner);
    UEditorControls::AddRow(lg, 1, 0, QStringLiteral("Name"), EName);
    lg->addWidget(CBShared, 0, 2);
    lg->addWidget(CBPublic, 1, 2);
    main->addWidget(link);

    auto* connectTo = new QGroupBox(QStringLiteral("Connect to"), PanelDBLink);
    connectTo->setObjectName(QStringLiteral("GBConnectTo"));
    auto* cg = new QGridLayout(connectTo);
    EConnToUsername = edit(connectTo, "EConnToUsername");
    CBCurrent = check(connectTo, "CBCurrent", QStringLiteral("Current"));
    EConnToPassword = UPasswordFields::NewPasswordEdit(connectTo, "EConnToPassword");
    EConnToDatabase = edit(connectTo, "EConnToDatabase");
    EConnToDatabase->setMaxLength(2000);
    btnEditConnectToDatabase = new QPushButton(QStringLiteral("..."), connectTo);
    btnEditConnectToDatabase->setObjectName(QStringLiteral("btnEditConnectToDatabase"));
    UEditorControls::AddRow(cg, 0, 0, QStringLiteral("Username"), EConnToUsername);
    cg->addWidget(CBCurrent, 0, 2);
    UEditorControls::AddRow(cg, 1, 0, QStringLiteral("Password"), EConnToPassword);
    UEditorControls::AddRow(cg, 2, 0, QStringLiteral("Database"), EConnToDatabase);
    cg->addWidget(btnEditConnectToDatabase, 2, 2);
    main->addWidget(connectTo);

    auto* authenticated = new QGroupBox(QStringLiteral("Authenticated by"), PanelDBLink);
    authenticated->setObjectName(QStringLiteral("GBAuthenticatedBy"));
    auto* ag = new QGridLayout(authenticated);
    EAuthenticatedByUsername = edit(authenticated, "EAuthenticatedByUsername");
    EAuthenticatedByPassword = UPasswordFields::NewPasswordEdit(authenticated, "EAuthenticatedByPassword");
    UEditorControls::AddRow(ag, 0, 0, QStringLiteral("Username"), EAuthenticatedByUsername);
    UEditorControls::AddRow(ag, 1, 0, QStringLiteral("Password"), EAuthenticatedByPassword);
    main->addWidget(authenticated);

    auto* bottom = new QHBoxLayout;
    // One box serves both password fields, so they are shown or hidden together.
    CBShowChars = UPasswordFields::NewShowChars(PanelDBLink, {EConnToPassword, EAuthenticatedByPassword});
    CBAddDropScriptBeforeCreate = check(PanelDBLink, "CBAddDropScriptBeforeCreate", QStringLiteral("Add Drop script before Create"));
    LabelTestConnDBLink = LinkLabel(PanelDBLink, "LabelTestConnDBLink", QStringLiteral("Test connection"));
    LabelShowGNParam = LinkLabel(PanelDBLink, "LabelShowGNParam", QStringLiteral("Show \"global_names\" parameter"));
    bottom->addWidget(CBShowChars);
    bottom->addWidget(CBAddDropScriptBeforeCreate);
    bottom->addStretch(1);
    bottom->addWidget(LabelTestConnDBLink);
    bottom->addWidget(LabelShowGNParam);
    main->addLayout(bottom);
    main->addStretch(1);
    setTabOrder(EConnToUsername, CBCurrent);
    setTabOrder(CBCurrent, EConnToPassword);
    setTabOrder(EConnToPassword, EConnToDatabase);
    setTabOrder(EConnToDatabase, btnEditConnectToDatabase);

    // The toggled signal also fires when code changes the box, not just on a click.
    connect(CBCurrent, &QCheckBox::toggled, this, [this] { CBCurrentClick(); });
    // This handler and the two label handlers go through RunHandled because they can raise
    // exceptions, such as the abort in RefuseWhileLoading, and an exception must not travel
    // through Qt's event loop. CBCurrentClick just sets a text and is connected directly.
    connect(btnEditConnectToDatabase, &QPushButton::clicked, this,
            [this] { vcl::RunHandled(this, [this] { btnEditConnectToDatabaseClick(); }); });
    LabelTestConnDBLink->OnClick = [this] { vcl::RunHandled(this, [this] { LabelTestConnDBLinkClick(); }); };
    LabelShowGNParam->OnClick = [this] { vcl::RunHandled(this, [this] { LabelShowGNParamClick(); }); };
    SetUIObjectControl(PanelDBLink);
    FormCreate();
    if (DM) CBOwner->setText(DM->User);
    UDM::SetMainSessionForAllDS(this);
}

// Lets the editor for database links be created from its type through a factory.
void TFrmEditorDB_Link::Register()
{
    UObjectEditors::RegisterEditorClass(igDatabase_Link, [](QWidget* owner, const QString& caption) {
        return new TFrmEditorDB_Link(owner, caption);
    });
}

void TFrmEditorDB_Link::LoadData(bool bFirst)
{
    TFrmTemplateObjectEditor::LoadData(bFirst);
    // A link that is new or comes without an owner is taken to belong to the connected user. Both
    // forms of the owner are set, since the dictionary query binds ObjectOwnerLD while the field
    // shows ObjectOwner.
    if (DM && (ObjectOwner.isEmpty() || bNewObject)) {
        ObjectOwner = DM->User;
        ObjectOwnerLD = UFunc::DeleteKavichki(ObjectOwner);
    }
    // A public link stays public; another user's private link shows whose it is.
    CBOwner->setText(ObjectOwner);
    if (ObjectOwnerLD == QLatin1String("PUBLIC")) CBPublic->setChecked(true);
    if (bNewObject) {
        EndLoadData();
        return;
    }
    EName->setText(ObjectName);
    // Name and kind identify an existing link. Changing them here would make the statements
    // address a different link, so both are locked.
    UEditorControls::SetFixed(EName);
    CBPublic->setEnabled(false);
    dac::TOraQuery* q = OraQuery1;
    // Copies for the worker, which must not read the form's fields while the user interface is
    // running.
    const QString owner = ObjectOwnerLD, name = ObjectNameLD;
    // Carries the result from the worker to the completion step. Shared ownership keeps it alive
    // after LoadData has returned, and a list left empty means that no row was found.
    auto row = std::make_shared<QStringList>();
    StartBackgroundLoad(
        [q, owner, name, row] {
            q->Close();
            q->SetSQL(QStringLiteral("select username, host from sys.all_db_links where owner = :o and db_link = :n"));
            UDM::SetQueryParams(q, {QStringLiteral("o"), QStringLiteral("n")}, {owner, name});
            // The query is closed on failure too, before the error is passed on, so it is not left
            // open on the main session.
            try {
                q->Open();
                if (!q->Eof())
                    *row = {q->FieldByName(QStringLiteral("USERNAME"))->AsString(), q->FieldByName(QStringLiteral("HOST"))->AsString()};
            } catch (...) {
                q->Close();
                throw;
            }
            q->Close();
        },
        [this, row] {
            // A found link gives a list of two entries even when its user name is null, so it is
            // not mistaken for a missing one.
            if (row->isEmpty()) {
                bNewObject = true;
                InitFullObjectName();
                UFunc::ShowInfoMsg(QStringLiteral("Database link ") + FullObjectName() + QStringLiteral(" not found in database"));
            }
            // value() returns an empty string for a missing index, so after a failed lookup both
            // fields are cleared without a range error.
            EConnToUsername->setText(row->value(0));
            EConnToDatabase->setText(row->value(1));
        });
}

QString TFrmEditorDB_Link::LinkName() const
{
    // The dot is passed as a delimiter because a link name can carry a domain, as in SALES.WORLD.
    // The statements, the messages and the connection test all take the name from here, so they
    // agree on its spelling.
    return UFunc::AnsiUpperCaseForObjNameWithDelimiter(EName->text(), u'.', true);
}

void TFrmEditorDB_Link::CheckBeforeGenerateSQL()
{
    const QString owner = UFunc::DeleteKavichki(CBOwner->text());
    // Accepts the connected user, PUBLIC and an empty owner. Oracle has no syntax for creating a
    // private link in another user's schema.
    if (DM && owner != DM->User && owner != QLatin1String("PUBLIC") && !owner.isEmpty())
        UFunc::ShowError(QStringLiteral("Database link ") + owner + QLatin1Char('.') + LinkName() + QStringLiteral(" belongs to another user"));
    for (const QLineEdit* p : {EConnToPassword, EAuthenticatedByPassword})
        if (p->text().contains(u'"')) UFunc::ShowError(QStringLiteral("A password cannot hold a double quote"));
    // The dictionary never gives a password back: a drop would lose it.
    FWithoutPassword = false;
    // The flag was just reset, so consent given for an earlier generation does not carry over to
    // this one.
    const QString user = EConnToUsername->text().trimmed();
    // Asks when an existing link with a named user is to be dropped and the password field is
    // blank. For a link to SCOTT with the drop box ticked and no password typed, the question
    // appears. CURRENT_USER has no stored password to lose, and a new link has nothing to drop.
    if (!bNewObject && CBAddDropScriptBeforeCreate->isChecked() && !user.isEmpty()
        && user.compare(QLatin1String("CURRENT_USER"), Qt::CaseInsensitive) != 0 && EConnToPassword->text().isEmpty()) {
        // Refusing aborts here. Agreeing makes GenerateSQL leave out the whole connect to clause,
        // not just the password.
        if (!UFunc::UserQ(QStringLiteral("The password of ") + LinkName()
                          + QStringLiteral(" cannot be read back. Re-create it without a password?")))
            rtl::Abort();
        FWithoutPassword = true;
    }
}

// Relies on CheckBeforeGenerateSQL having run on the same input, since it reads FWithoutPassword.
void TFrmEditorDB_Link::GenerateSQL()
{
    TFrmTemplateObjectEditor::GenerateSQL();
    ObjectOwner = UFunc::AnsiUpperCaseForObjNameIgnoreCase(CBOwner->text());
    ObjectName = UFunc::AnsiUpperCaseForObjNameIgnoreCase(EName->text());
    InitFullObjectName();
    const QString ddl = UPreferences::EndDDLChar();
    const QString name = LinkName();
    // Used in both the drop and the create, because Oracle needs the word public in each to
    // address a public link.
    const QString publicWord = CBPublic->isChecked() ? QStringLiteral("public ") : QString();
    QStringList lines;
    if (CBAddDropScriptBeforeCreate->isChecked())
        lines << QStringLiteral("-- Drop database link") << QStringLiteral("drop ") + publicWord + QStringLiteral("database link ") + name + ddl
              << QString();
    lines << QStringLiteral("-- Create database link");
    lines << QStringLiteral("create ") + (CBShared->isChecked() ? QStringLiteral("shared ") : QString()) + publicWord
                 + QStringLiteral("database link ") + name;
    // The clause is skipped for a blank user, or when the user agreed to lose the password and the
    // field is still blank. SCOTT with a password gives "connect to SCOTT" and the mask. SCOTT
    // with no password and no consent gives the user name alone.
    if (!EConnToUsername->text().isEmpty() && !(FWithoutPassword && EConnToPassword->text().isEmpty()))
        lines << QStringLiteral("  connect to ") + UserName(EConnToUsername->text())
                     + (EConnToPassword->text().isEmpty() ? QString() : u' ' + UEditorControls::kMaskedPassword);
    if (!EAuthenticatedByUsername->text().isEmpty())
        lines << QStringLiteral("  authenticated by ") + UserName(EAuthenticatedByUsername->text())
                     + (EAuthenticatedByPassword->text().isEmpty() ? QString() : u' ' + UEditorControls::kMaskedPassword);
    // The descriptor is written as a string literal, as the using clause requires.
    if (!EConnToDatabase->text().isEmpty()) lines << QStringLiteral("  using ") + dac::SqlStringLiteral(EConnToDatabase->text());
    // Trailing white space is cut so that the terminator directly follows the last word. A blank
    // link name, for example, would otherwise leave a space before it.
    QString text = lines.join(u'\n');
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    SMSQLWin->SetText(text + ddl);
}

TFrmTemplateObjectEditor::TSendFilter TFrmEditorDB_Link::SendFilter()
{
    // The masks in the order the statement writes them: connect to, then authenticated by.
    QStringList passwords;
    // These conditions must match those under which GenerateSQL writes a mask. If just the second
    // password is filled in, the list has one entry for the one mask. An extra or missing entry
    // would put a password in the wrong clause.
    if (!EConnToUsername->text().isEmpty() && !EConnToPassword->text().isEmpty()) passwords << EConnToPassword->text();
    if (!EAuthenticatedByUsername->text().isEmpty() && !EAuthenticatedByPassword->text().isEmpty())
        passwords << EAuthenticatedByPassword->text();
    // With no mask in the text there is nothing to replace, so an empty filter is returned.
    if (passwords.isEmpty()) return {};
    // The passwords are captured by value, so the filter keeps those in force when it was made,
    // even if the fields change later.
    return [passwords](const QString& shown) { return UEditorControls::UnmaskPasswords(shown, passwords); };
}

void TFrmEditorDB_Link::CBCurrentClick()
{
    // Unticking leaves the text as it is, so the user name has to be changed by hand.
    if (CBCurrent->isChecked()) EConnToUsername->setText(QStringLiteral("CURRENT_USER"));
}

void TFrmEditorDB_Link::btnEditConnectToDatabaseClick()
{
    QString text = EConnToDatabase->text();
    // Editing works on a local copy, and the field is written only when the editor returns true.
    if (UFrmTextEditor::ShowTextEditor(text, 430, false)) EConnToDatabase->setText(text);
}

void TFrmEditorDB_Link::RefuseWhileLoading()
{
    // The load's worker holds the main session: this thread does not wait for it.
    if (bLoadDataComplete) return;
    // The abort leaves the calling handler as well, so nothing after the call reaches the busy
    // session.
    UFunc::ShowInfoMsg(QStringLiteral("Please wait a moment while all data will be load"));
    rtl::Abort();
}

void TFrmEditorDB_Link::LabelTestConnDBLinkClick()
{
    UDM::CheckMainSessionConn_Abort();
    RefuseWhileLoading();
    vcl::SetScreenCursor(vcl::crSQLWait);
    // Lets the wait cursor and pending repaints appear before the blocking test. User input is
    // held back, so a second click cannot start another test from inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QString report;
    {
        // The destructor resets the cursor even if the test throws. The block ends before the
        // report is shown, so the message does not appear under a wait cursor.
        struct TRestore {
            ~TRestore() { vcl::SetScreenCursor(vcl::crDefault); }
        } restore;
        report = UObjectsOperations::CheckValidDBLink(LinkName());
    }
    UFunc::ShowInfoMsg(report);
}

void TFrmEditorDB_Link::LabelShowGNParamClick()
{
    UDM::CheckMainSessionConn_Abort();
    RefuseWhileLoading();
    dac::TOraQuery* q = DM->OraQuery1;
    // This query belongs to DM and not to the form, so it is closed before its SQL is changed and
    // again after each read.
    q->Close();
    q->SetSQL(QStringLiteral("select value from sys.v_$parameter where name = 'global_names'"));
    TOraDataSetHelper::OpenSafe(q);
    // Upper case makes the comparison with TRUE below independent of how the server spells the
    // value. A missing row gives an empty text.
    const QString value = q->Eof() ? QString() : q->Fields().Fields(0)->AsString().toUpper();
    q->Close();
    QString message = QStringLiteral("global_names = ") + value;
    // With global_names on, Oracle requires a link to have the same name as the remote database's
    // global name. The global name is therefore added to the message in this case only. It is that
    // of the connected database.
    if (value == QLatin1String("TRUE")) {
        q->SetSQL(QStringLiteral("select global_name from global_name"));
        TOraDataSetHelper::OpenSafe(q);
        message += QStringLiteral("\r\nglobal_name = ") + (q->Eof() ? QString() : q->Fields().Fields(0)->AsString());
        q->Close();
    }
    UFunc::ShowInfoMsg(message);
}

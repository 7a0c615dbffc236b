#include "core/UDM.h"

#include "platform/vcl/Graphics.h"
#include "core/UImageTable.h"
#include "platform/editor/SyntAnalyzer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QThread>
#include <QToolButton>

#include <cstring>
#include <vector>

#include "core/TextsStore.h"
#include "core/UDM_SPR.h"
#include "core/UDM_Texts.h"
#include "core/UFunc.h"
#include "core/UMainWindow.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferenceAppliers.h"
#include "core/UPreferences.h"
#include "platform/dac/OraAccess.h"
#include "platform/data/MemTableEh.h"

TDM* DM = nullptr;

namespace {

void SetupSession(TDM* dm, dac::TOraSession* session, const QString& name)
{
    session->setObjectName(name);
    session->SetAutoCommit(false);
    session->SetAllowImplicitConnect(false);
    session->SetLocalFailover(true);
    session->OnConnectionLost = [dm](dac::TOraSession* sender, QObject* component,
                                     dac::TConnLostCause cause, dac::TRetryMode& mode) {
        dm->OraSessionMainConnectionLost(sender, component, cause, mode);
    };
}

dac::TOraQuery* NewQuery(TDM* dm, const QString& name, dac::TOraSession* session, int fetchRows,
                         bool fetchAll)
{
    auto* q = new dac::TOraQuery(dm);
    q->setObjectName(name);
    q->SetSession(session);
    q->SetFetchRows(fetchRows);
    q->SetFetchAll(fetchAll);
    return q;
}

db::TMemTableEh* NewTable(TDM* dm, const QString& name)
{
    auto* t = new db::TMemTableEh(dm);
    t->setObjectName(name);
    return t;
}

} // namespace

TDM::TDM(QObject* owner)
    : vcl::TDataModule(owner),
      ImageList24tbarMain(QSize(24, 24), UImageTable::kToolbarImageCount, UImageTable::ToolbarImage),
      ImageList16_Object(QSize(16, 16), UImageTable::kObjectImageCount, UImageTable::ObjectImage),
      ImageList_12(QSize(12, 12), UImageTable::kMarkerImageCount, UImageTable::MarkerImage),
      ImageList_Colors(QSize(16, 16), UImageTable::kColorImageCount, UImageTable::ColorImage)
{
    // The shared styles of user ranges, in this order: the Ctrl+mouse link (blue,
    // underlined), a highlighted block (the active-caption gradient colour), a plain
    // background, the colour mark (yellow), and the error position (a thick red line
    // under the character).
    UserStyles.append({QStringLiteral("StyleGotoWordInit"), QsciScintilla::PlainIndicator, QColor(Qt::blue), false});
    UserStyles.append({QStringLiteral("StyleSelectBlock"), QsciScintilla::FullBoxIndicator, QColor(0xB9, 0xD1, 0xEA, 160), true});
    UserStyles.append({QStringLiteral("StyleBg"), QsciScintilla::FullBoxIndicator, vcl::ColorToQColor(15263423), true});
    UserStyles.append({QStringLiteral("StyleColorMark"), QsciScintilla::FullBoxIndicator, QColor(255, 255, 0, 160), true});
    UserStyles.append({QStringLiteral("StyleSQLTextError"), QsciScintilla::ThickCompositionIndicator, QColor(Qt::red), true});
    setObjectName(QStringLiteral("DM"));
    SyntAnalyzerPLSQL = UDM::CreateSyntAnalyzerPLSQL(this);
    using TStock = editor::TSyntAnalyzer::TStockLexer;
    SyntAnalyzerJava = UDM::CreateStockAnalyzer(this, QStringLiteral("SyntAnalyzerJava"), QStringLiteral("Java"),
                                                int(TStock::Java), {QStringLiteral("java"), QStringLiteral("jav"), QStringLiteral("groovy")});
    SyntaxManagerXMLHTML = new QObject(this);
    SyntaxManagerXMLHTML->setObjectName(QStringLiteral("SyntaxManagerXMLHTML"));
    LibSyntAnalyzer1 = UDM::CreateStockAnalyzer(SyntaxManagerXMLHTML, QStringLiteral("LibSyntAnalyzer1"), QStringLiteral("XML"),
                                                int(TStock::XML), {QStringLiteral("xml")});
    LibSyntAnalyzer2 = UDM::CreateStockAnalyzer(SyntaxManagerXMLHTML, QStringLiteral("LibSyntAnalyzer2"),
                                                QStringLiteral("HTML documents"), int(TStock::HTML),
                                                {QStringLiteral("htm"), QStringLiteral("html")});
    ProgramFolder = QCoreApplication::applicationDirPath();

    OraSessionMain = new dac::TOraSession(this);
    OraSessionMainDop = new dac::TOraSession(this);
    OraSessionDual = new dac::TOraSession(this);
    SetupSession(this, OraSessionMain, QStringLiteral("OraSessionMain"));
    SetupSession(this, OraSessionMainDop, QStringLiteral("OraSessionMainDop"));
    SetupSession(this, OraSessionDual, QStringLiteral("OraSessionDual"));
    OraSessionMain->AfterConnect = [this](dac::TOraSession*) { OraSessionMainAfterConnect(); };
    OraSessionMain->AfterDisconnect = [this](dac::TOraSession*) { OraSessionMainAfterDisconnect(); };
    // A connect in a background task leaves this work to the task's completion,
    // which runs on the main thread.
    OraSessionDual->AfterConnect = [this](dac::TOraSession*) {
        if (QThread::currentThread() == thread()) OraSessionDualAfterConnect();
    };

    OraQuery1 = NewQuery(this, QStringLiteral("OraQuery1"), OraSessionMain, 200, true);
    OraQuery2 = NewQuery(this, QStringLiteral("OraQuery2"), OraSessionMain, 200, true);
    OraQuery1->Options().RequiredFields = false;
    OraQuery2->Options().RequiredFields = false;
    QExecSQLCmd = NewQuery(this, QStringLiteral("QExecSQLCmd"), nullptr, 25, false);
    QExecSQLCmd->SetAutoCommit(false);
    OraQueryDopSes = NewQuery(this, QStringLiteral("OraQueryDopSes"), OraSessionMainDop, 1000, true);
    Q_PackageScripts = NewQuery(this, QStringLiteral("Q_PackageScripts"), OraSessionMain, 5000, false);
    Q_PackageScripts->SetAutoCommit(false);
    Q_PackageScripts->Options().TrimFixedChar = false;
    QProcParams = NewQuery(this, QStringLiteral("QProcParams"), OraSessionMain, 25, false);
    QProcParams->SetSQL(QStringLiteral(
        "select argument_name, position, in_out, data_type, data_length, data_precision, "
        "data_scale, char_used, char_length, overload, type_owner, type_name, type_subname "
        "from sys.all_arguments where owner = :o and object_name = :n and package_name &p "
        "and data_level = 0 and (argument_name is not null or position = 0) order by position"));
    for (const char* p : {"o", "n"}) {
        auto* param = QProcParams->ParamByName(QString::fromLatin1(p));
        param->SetDataType(db::ftString);
        param->SetSize(30);
    }

    OraScript1 = new dac::TOraScript(this);
    OraScript1->setObjectName(QStringLiteral("OraScript1"));
    OraScript1->SetSession(OraSessionMain);
    // The first failing statement stops the script.
    OraScript1->OnError = [](dac::TOraScript*, const rtl::Exception&, const QString&,
                             dac::TErrorAction& action) { action = dac::eaFail; };

    TS = new TTextsStoreEh(this);
    TS->setObjectName(QStringLiteral("TS"));
    UDM_Texts::FillTexts(*TS);

    OraSQLWhatTheWord = new dac::TOraSQL(this);
    OraSQLWhatTheWord->setObjectName(QStringLiteral("OraSQLWhatTheWord"));
    OraSQLWhatTheWord->SetSession(OraSessionMain);
    UDM::InitWhatTheWord(OraSQLWhatTheWord);
    TOraSQLHelper::MinSQL(OraSQLWhatTheWord);

    MT_CurrentUserObjects = NewTable(this, QStringLiteral("MT_CurrentUserObjects"));
    MT_CurrentUserSynonyms = NewTable(this, QStringLiteral("MT_CurrentUserSynonyms"));
    MT_Cache_Spr = NewTable(this, QStringLiteral("MT_Cache_Spr"));
    MT_Cache_Data = NewTable(this, QStringLiteral("MT_Cache_Data"));
    MT_Cache_SimpleQuery = NewTable(this, QStringLiteral("MT_Cache_SimpleQuery"));
    DefineUserObjectTables(MT_CurrentUserObjects, MT_CurrentUserSynonyms);
    MT_CurrentUserObjects->SetFilterOptions(db::foCaseInsensitive);
    MT_CurrentUserObjects->CreateDataSet();
    MT_CurrentUserSynonyms->CreateDataSet();
    DefineCacheTables(MT_Cache_Spr, MT_Cache_Data, MT_Cache_SimpleQuery);

    FLoadPool.setMaxThreadCount(1);
    bLoadScripts = false;
}

TDM::~TDM()
{
    // A running background load owns the background session until it ends; its
    // call is broken so that a slow or stuck server does not hold the exit.
    OraSessionMainDop->BreakExec();
    FLoadPool.waitForDone();
    // The sessions outlive this object's fields as its children: their last
    // disconnect must not reach back into it.
    for (dac::TOraSession* s : {OraSessionMain, OraSessionMainDop, OraSessionDual}) {
        s->AfterConnect = nullptr;
        s->AfterDisconnect = nullptr;
        s->OnConnectionLost = nullptr;
    }
    if (DM == this) DM = nullptr;
}

void TDM::DefineUserObjectTables(db::TMemTableEh* objects, db::TMemTableEh* synonyms)
{
    objects->FieldDefs().Clear();
    objects->FieldDefs().Add(QStringLiteral("Name"), db::ftString, 100);
    objects->FieldDefs().Add(QStringLiteral("Type"), db::ftString, 100);
    objects->FieldDefs().Add(QStringLiteral("Comment"), db::ftString, 1000);
    objects->FieldDefs().Add(QStringLiteral("ImgInd"), db::ftInteger);
    synonyms->FieldDefs().Clear();
    for (const char* f : {"SYNONYM_NAME", "TABLE_OWNER", "TABLE_NAME", "DB_LINK"})
        synonyms->FieldDefs().Add(QString::fromLatin1(f), db::ftString, 30);
}

void TDM::DefineCacheTables(db::TMemTableEh* spr, db::TMemTableEh* data, db::TMemTableEh* simpleQuery)
{
    // Sizes are those of the dictionary's names; values are kept whole whatever their length.
    spr->FieldDefs().Clear();
    spr->FieldDefs().Add(QStringLiteral("ID"), db::ftAutoInc, 0, true);
    spr->FieldDefs().Add(QStringLiteral("WordForSearch"), db::ftString, 150);
    spr->FieldDefs().Add(QStringLiteral("UserName"), db::ftString, 30);
    spr->FieldDefs().Add(QStringLiteral("ObjName"), db::ftString, 150);
    spr->FieldDefs().Add(QStringLiteral("ProcName"), db::ftString, 30);
    spr->FieldDefs().Add(QStringLiteral("FieldCode"), db::ftInteger);
    spr->FieldDefs().Add(QStringLiteral("DateTimeRefresh"), db::ftDateTime);
    spr->FieldDefs().Add(QStringLiteral("ExistRecords"), db::ftBoolean);
    spr->FieldDefs().Add(QStringLiteral("OnlyDescription"), db::ftBoolean, 0, true);
    for (db::TMemTableEh* t : {data, simpleQuery}) {
        t->FieldDefs().Clear();
        t->FieldDefs().Add(QStringLiteral("Name"), db::ftString, 100);
        t->FieldDefs().Add(QStringLiteral("Type"), db::ftString, 100);
        t->FieldDefs().Add(QStringLiteral("Comment"), db::ftString, 1000);
        t->FieldDefs().Add(QStringLiteral("ImgInd"), db::ftInteger);
        t->FieldDefs().Add(QStringLiteral("ID_Cache_Spr"), db::ftInteger);
    }
    data->SetFilterOptions(db::foCaseInsensitive);
    simpleQuery->SetFilterOptions(db::foCaseInsensitive);
    for (db::TMemTableEh* t : {spr, data, simpleQuery}) t->CreateDataSet();
}

QString TDM::GetClearUsername() const
{
    const QString name = OraSessionMain->Username().toUpper();
    const int open = name.indexOf(QLatin1Char('['));
    if (open > 0 && name.endsWith(QLatin1Char(']')) && open < name.size() - 1)
        return name.mid(open + 1, name.size() - open - 2);
    return name;
}

void TDM::AfterConnectDM(dac::TOraSession* Session)
{
    if (!Session) Session = OraSessionMain;
    const QString fileName = QDir(ProgramFolder).filePath(QStringLiteral("AfterConnect.sql"));
    if (!QFileInfo(fileName).isFile()) return;
    try {
        OraScript1->SetSession(Session);
        OraScript1->LoadFromFile(fileName);
        OraScript1->Execute();
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        UFunc::ShowErrorMsg(QStringLiteral("AfterConnect.sql\r\n\r\n") + e.Message());
    }
}

namespace {

// The source lines of a unit's two parts (LINE, TEXT rows in order; the second part starts at
// the next line 1), each joined into a text sized once. A line is read as it lies in the
// fetched row; only a value of another form is made (as AsString makes it).
void ReadSourceLines(dac::TOraQuery* q, QString& head, QString& body)
{
    q->FetchAll();
    db::TField* lineField = q->Fields().Fields(0);
    db::TField* textField = q->Fields().Fields(1);
    enum TForm : unsigned char { fLatin1, fUtf16, fMade };
    struct TLine {
        const unsigned char* Data;
        qsizetype Size;   // letters; of a made line: its place in made
        TForm Form;
    };
    const int rows = q->ViewRowCount();
    std::vector<TLine> lines(size_t(rows), TLine{nullptr, 0, fLatin1});
    QStringList made;
    qsizetype sizes[2] = {0, 0};
    int bodyFrom = rows;
    db::TCellView cells[2];
    for (int r = 0; r < rows; ++r) {
        q->RowCells(r, cells, 2);
        if (r > 0 && bodyFrom == rows) {
            const db::TCellView& n = cells[0];
            if (n.Form == db::TCellView::Integer || (n.Form == db::TCellView::Decimal && n.Scale == 0)) {
                if (n.Int == 1) bodyFrom = r;
            } else if (n.Form != db::TCellView::Null) {
                if (q->RowValue(r, lineField).toLongLong() == 1) bodyFrom = r;
                q->RowCells(r, cells, 2);
            }
        }
        const db::TCellView& t = cells[1];
        TLine& line = lines[size_t(r)];
        qsizetype letters = 0;
        switch (t.Form) {
        case db::TCellView::Null:
        case db::TCellView::NullText: break;
        case db::TCellView::Latin1: line = {t.Data, letters = t.Size, fLatin1}; break;
        case db::TCellView::Utf16: line = {t.Data, letters = t.Size, fUtf16}; break;
        default:
            made << textField->ValueToText(q->RowValue(r, textField), false);
            line = {nullptr, made.size() - 1, fMade};
            letters = made.back().size();
            break;
        }
        sizes[r >= bodyFrom ? 1 : 0] += letters;
    }
    head.reserve(sizes[0]);
    body.reserve(sizes[1]);
    for (int r = 0; r < rows; ++r) {
        QString& out = r < bodyFrom ? head : body;
        const TLine& line = lines[size_t(r)];
        switch (line.Form) {
        case fLatin1: out.append(QLatin1StringView(reinterpret_cast<const char*>(line.Data), line.Size)); break;
        case fUtf16: {
            // The stored letters are not aligned: copied as bytes.
            const qsizetype at = out.size();
            out.resize(at + line.Size);
            std::memcpy(out.data() + at, line.Data, size_t(line.Size) * 2);
            break;
        }
        case fMade: out += made[line.Size]; break;
        }
    }
}

} // namespace

void TDM::GetDblObjScriptText(const QString& Type1, const QString& Type2, const QString& Owner,
                              const QString& Name, const QString& DBLink, QString& Head, QString& Body)
{
    Head.clear();
    Body.clear();
    dac::TOraQuery* q = Q_PackageScripts;
    q->Close();
    const bool otherOwner = Owner != User;
    if (otherOwner) {
        q->SetSQL(TS->TextsCollection()->GetText(QStringLiteral("GetSourceText3")));
        UDM::SetQueryParams(q, {QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("o"),
                                QStringLiteral("n"), QStringLiteral("DBLink")},
                            {Type1, Type2, Owner, Name, DBLink});
    } else {
        q->SetSQL(TS->TextsCollection()->GetText(QStringLiteral("GetSourceText3User")));
        UDM::SetQueryParams(q, {QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("n")},
                            {Type1, Type2, Name});
    }
    q->Open();
    if (q->Eof()) {
        // Without rights on the ALL_ view the DBA_ view may still show the source.
        QString sql = q->SQL();
        sql.replace(QStringLiteral("all_source"), QStringLiteral("dba_source"), Qt::CaseInsensitive);
        try {
            q->Close();
            q->SetSQL(sql);
            q->Open();
        } catch (const rtl::EAbort&) {
            throw;
        } catch (const rtl::Exception&) {
            UFunc::pNull();
        }
    }
    if (!q->Active() || q->Eof()) {
        q->Close();
        return;
    }
    ReadSourceLines(q, Head, Body);
    q->Close();

    if (Body.isEmpty()) {
        try {
            if (otherOwner) {
                QString sql = TS->TextsCollection()->GetText(QStringLiteral("GetSourceText"));
                sql.replace(QStringLiteral("all_source"), QStringLiteral("dba_source"), Qt::CaseInsensitive);
                q->SetSQL(sql);
                UDM::SetQueryParams(q, {QStringLiteral("t"), QStringLiteral("o"), QStringLiteral("n"),
                                        QStringLiteral("DBLink")},
                                    {Type2, Owner, Name, DBLink});
            } else {
                q->SetSQL(TS->TextsCollection()->GetText(QStringLiteral("GetSourceTextUser")));
                UDM::SetQueryParams(q, {QStringLiteral("t"), QStringLiteral("n")}, {Type2, Name});
            }
            q->Open();
            for (; !q->Eof(); q->Next()) Body += q->Fields().Fields(0)->AsString();
            q->Close();
        } catch (const rtl::EAbort&) {
            throw;
        } catch (const rtl::Exception&) {
            q->Close();
        }
    }

    // The stored source begins with the type word; the blanks after it go too (as the full
    // text would drop them), in the same move.
    const auto dropTypeWord = [](QString& text, qsizetype n) {
        while (n < text.size() && text.at(n).isSpace()) ++n;
        text.remove(0, n);
    };
    dropTypeWord(Head, Type1.size());
    if (!Body.isEmpty()) dropTypeWord(Body, Type2.size());
    const QString prefix = UObjectsOperations::NeedAddOwner(Owner) ? Owner : QString();
    Head = UObjectsOperations::GetFullCreateOrReplaceScript(Type1, prefix, Name, Head);
    if (!Body.isEmpty()) Body = UObjectsOperations::GetFullCreateOrReplaceScript(Type2, prefix, Name, Body);
}

void TDM::OraSessionMainAfterConnect()
{
    User = GetClearUsername();
    UDM::UpdateSessionNLSOptions(OraSessionMain);
    AfterConnectDM();
    UDM::CopySessionParams(OraSessionMain, OraSessionMainDop);
    InitCurrentUserObjects();
    if (Prefs().Get(Pref::NLSDate) == 3 && Prefs().Get(Pref::NLSDateUserValue).isEmpty()) {
        // Its failure has been shown; the logon and the rest of this work stand.
        try {
            Prefs().Set(Pref::NLSDateUserValue, UPreferences::ServerDateFormat());
        } catch (const rtl::EAbort&) {
            UFunc::pNull();
        }
    }
    UPreferences::UpdateNLSParams();
    UDM::ClearCasheUserObjects();
    if (TMainWindow* m = UMainWindow::Get()) m->tbLogOff->setEnabled(true);
}

void TDM::OraSessionDualAfterConnect()
{
    UDM::UpdateSessionNLSOptions(OraSessionDual);
    AfterConnectDM(OraSessionDual);
    OraScript1->SetSession(OraSessionMain);
    emit DualSessionConnected();
}

void TDM::OraSessionMainAfterDisconnect()
{
    if (TMainWindow* m = UMainWindow::Get()) m->tbLogOff->setEnabled(false);
    User.clear();
    SessionEdition.clear();
    ++FLoadGeneration;
    if (DM_SPR) DM_SPR->EditionsList.clear();
}

void TDM::OraSessionMainConnectionLost(dac::TOraSession*, QObject*, dac::TConnLostCause cause,
                                       dac::TRetryMode& retryMode)
{
    switch (cause) {
    case dac::clOpen:
    case dac::clRefresh:
    case dac::clServiceQuery:
        // Reading again on a new connection gives the same answer; the session
        // itself never runs a call again inside an open transaction.
        retryMode = dac::rmReconnectExecute;
        break;
    default:
        // A change may or may not have reached the server: reconnect only, so the
        // statement is never sent twice behind the user's back.
        retryMode = dac::rmReconnect;
        break;
    }
}

// ---------------------------------------------------------------------------------------------

namespace UDM {

void CheckMainSessionConn_Abort()
{
    if (!DM || !DM->OraSessionMain->Connected())
        UFunc::ShowError(QStringLiteral("You haven't connected to database"));
}

void CopySessionParams(dac::TOraSession* Source, dac::TOraSession* Dest)
{
    Dest->SetUsername(Source->Username());
    Dest->SetPassword(Source->Password());
    Dest->SetServer(Source->Server());
    Dest->SetHomeName(Source->HomeName());
    if (Dest->Direct() != Source->Direct()) Dest->SetDirect(Source->Direct());
    Dest->SetConnectMode(Source->ConnectMode());
}

// A statement's error after a lost connection that the session restored without
// running the statement again says so.
void RethrowExplained(const rtl::EOraError& e, dac::TOraSession* session)
{
    if (dac::TOraSession::IsConnectionLostCode(e.Code()) && session->Connected())
        throw rtl::EOraError(e.Code(), LostConnectionText(e.Message()));
    throw;
}

QString LostConnectionText(const QString& message)
{
    return message
        + QStringLiteral("\r\n\r\nThe connection to the database was lost and has been restored. "
                         "The statement was not run again; changes that were not committed are gone.");
}

namespace {

dac::TOraSession* SessionOrMain(dac::TOraSession* session)
{
    return session ? session : DM->OraSessionMain;
}

} // namespace

void ExecuteSQLCommandDM(const QString& SQL, dac::TOraSession* Session)
{
    dac::TOraSession* session = SessionOrMain(Session);
    dac::TOraQuery* q = DM->QExecSQLCmd;
    q->Close();
    q->SetSession(session);
    q->SetSQL(SQL);
    try {
        q->ExecSQL();
    } catch (const rtl::EOraError& e) {
        q->Close();
        RethrowExplained(e, session);
    } catch (...) {
        q->Close();
        throw;
    }
    q->Close();
}

void ExecuteSQLCommandDM_Safe(const QString& SQL, dac::TOraSession* Session)
{
    try {
        ExecuteSQLCommandDM(SQL, Session);
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        UFunc::ShowError(SQL + QStringLiteral("\r\n\r\n") + e.Message());
    }
}

QString SelectSQLCommandDM(const QString& SQL, const QStringList& ParamNames,
                           const QVariantList& ParamValues, dac::TOraSession* Session)
{
    QString result;
    dac::TOraQuery* q = DM->QExecSQLCmd;
    q->Close();
    q->SetSession(SessionOrMain(Session));
    q->SetSQL(SQL);
    try {
        SetQueryParams(q, ParamNames, ParamValues);
        q->Open();
        if (!q->Eof() && q->FieldCount() > 0) result = q->Fields().Fields(0)->AsString();
    } catch (...) {
        q->Close();
        throw;
    }
    q->Close();
    return result;
}

QString SelectSQLCommandDM_Safe(const QString& SQL, const QStringList& ParamNames,
                                const QVariantList& ParamValues, dac::TOraSession* Session)
{
    try {
        return SelectSQLCommandDM(SQL, ParamNames, ParamValues, Session);
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception& e) {
        UFunc::ShowError(SQL + QStringLiteral("\r\n\r\n") + e.Message());
    }
}

void SetQueryParams(dac::TOraDataSet* Query, const QStringList& ParamNames,
                    const QVariantList& ParamValues)
{
    static const QStringList textNames = {QStringLiteral("owner"), QStringLiteral("object_name"),
                                          QStringLiteral("o"), QStringLiteral("t"),
                                          QStringLiteral("c"), QStringLiteral("n")};
    for (int i = 0; i < ParamNames.size(); ++i) {
        const QString& name = ParamNames.at(i);
        const QVariant value = i < ParamValues.size() ? ParamValues.at(i) : QVariant();
        if (dac::TOraParam* p = Query->FindParam(name)) {
            if (textNames.contains(name)) {
                const QString text = value.toString();
                p->SetDataType(db::ftString);
                p->SetParamType(db::ptInput);
                p->SetSize(std::max<int>(30, int(text.size())));
                p->SetAsString(text);
            } else {
                p->SetValue(value);
            }
        } else if (dac::TMacro* m = Query->FindMacro(name)) {
            m->SetAsString(value.toString());
        } else {
            UFunc::ShowError(QStringLiteral("INTERNAL Kestrin ERROR: UNDEFINED PARAMETER: ") + name);
        }
    }
}

void SetMainSessionForAllDS(QObject* Form)
{
    for (QObject* child : Form->children()) {
        if (auto* ds = qobject_cast<dac::TOraDataSet*>(child)) ds->SetSession(DM->OraSessionMain);
        else if (auto* sql = qobject_cast<dac::TOraSQL*>(child)) sql->SetSession(DM->OraSessionMain);
        else if (auto* script = qobject_cast<dac::TOraScript*>(child))
            script->SetSession(DM->OraSessionMain);
    }
}

int GetOracleVersion()
{
    if (!DM || !DM->OraSessionMain->Connected()) return 100;
    const QString version = DM->OraSessionMain->ServerVersion().trimmed();
    if (version.isEmpty()) return 100;
    bool ok = false;
    const int major = version.section(QLatin1Char('.'), 0, 0).toInt(&ok);
    return ok ? major : 100;
}

void ClearCasheUserObjects()
{
    for (db::TMemTableEh* t : {DM->MT_Cache_Spr, DM->MT_Cache_Data, DM->MT_Cache_SimpleQuery})
        if (t->Active()) t->EmptyTable();
    Cache_SimpleQuery_s.clear();
}

QString Cache_SimpleQuery_s;

void UpdateSessionNLSOptions(dac::TOraSession* Session)
{
    try {
        Session->SetDateFormat(Prefs().Get(Pref::ENLS_DATE_FORMAT));
    } catch (const rtl::Exception&) {
        UFunc::pNull();
    }
}

} // namespace UDM

// The interpreter's state, its console and history, and the dispatch of commands other than SET
// and SHOW (UCmdExec_Set.cpp).

#include "sqlwindows/UCmdExec.h"

#include "core/UDM.h"
#include "core/UFrmSQLTextEditor.h"
#include "core/UFunc_Files.h"
#include "core/UFunc_SqlText.h"
#include "core/UObjectTypes.h"
#include "core/UObjectsOperations.h"
#include "framework/UFrmMDIChild.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraScript.h"
#include "platform/dac/OraScriptParser.h"
#include "platform/dac/OraSession.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/Graphics.h"
#include "sqlwindows/UCmdUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QWidget>

using namespace UCmdUtil;

namespace {

const QString StyleRedLine = QStringLiteral("StyleRedLine");

// Console text has LF breaks whatever the text came with.
QString ConsoleText(const QString& text)
{
    if (!text.contains(u'\r')) return text;
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

} // namespace

TCmdEngine::TCmdEngine(TFrmMDIChild* AOwner, editor::TSyntaxMemo* ASMCmd, dac::TOraSession* AOraSession1,
                       dac::TOraQuery* AOraQuery1, dac::TOraQuery* AOraQueryCmdWnd, dac::TOraScript* AOraScript1)
    : pOwner(AOwner), SMCmd(ASMCmd), OraSession1(AOraSession1), OraQuery1(AOraQuery1),
      OraQueryCmdWnd(AOraQueryCmdWnd), OraScript1(AOraScript1)
{
    CurrentSobakaFolder = QCoreApplication::applicationDirPath();
    // The console is no file and has no highlighter: no changed marks, no style bytes.
    SMCmd->SetTracksLineStates(false);
    SMCmd->UsePlainDocument();
    if (!SMCmd->HasUserStyle(StyleRedLine)) {
        editor::TUserStyle red;
        red.Name = StyleRedLine;
        red.Kind = QsciScintilla::TextColorIndicator;
        red.Color = Qt::red;
        red.Under = false;
        SMCmd->DefineUserStyle(red);
    }
    if (OraQueryCmdWnd) {
        // Commits are AUTOCOMMIT's, counted by the engine.
        OraQueryCmdWnd->SetAutoCommit(false);
        OraQueryCmdWnd->AfterExecute = [this](dac::TOraDataSet* sender, bool result) {
            OraQueryCmdWndAfterExecute(sender, result);
        };
    }
    if (OraScript1) {
        OraScript1->SetAutoCommit(false);
        OraScript1->AfterExecute = [this](dac::TOraScript* sender, const QString& sql) {
            OraScript1AfterExecute(sender, sql);
        };
    }
    FContext = std::make_unique<TCmdRunContext>(this);
    FPaintTimer = std::make_unique<QTimer>();
    FPaintTimer->setSingleShot(true);
    QObject::connect(FPaintTimer.get(), &QTimer::timeout, FContext.get(), [this] { PaintConsoleNow(); });
    CreateAutotraceComponents();
    CmdClear();
    AddSQLLineConst();
}

TCmdEngine::~TCmdEngine()
{
    // A run works on the window's components: it ends before they go.
    if (FCmdExecThread) BreakExec();
    if (OraQueryCmdWnd) OraQueryCmdWnd->AfterExecute = nullptr;
    if (OraScript1) OraScript1->AfterExecute = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Console

void TCmdEngine::ConsoleAppend(const QString& AText)
{
    ConsoleAppendUtf8(ConsoleText(AText).toUtf8());
}

void TCmdEngine::ConsoleAppendUtf8(const QByteArray& ALine)
{
    using B = QsciScintillaBase;
    // Room ahead for long outputs, twice what is there: Scintilla's own growth would copy the
    // whole console many times over while rows pour in.
    const long length = SMCmd->SendScintilla(B::SCI_GETLENGTH);
    const long need = length + long(ALine.size()) + 1;
    if (need > FConsoleRoom) {
        FConsoleRoom = std::max(need, 2 * length);
        SMCmd->SendScintilla(B::SCI_ALLOCATE, FConsoleRoom);
    }
    // An output-only console is read-only to the user, never to its output.
    const bool readOnly = SMCmd->isReadOnly();
    if (readOnly) SMCmd->SendScintilla(B::SCI_SETREADONLY, 0L);
    if (length > 0) SMCmd->SendScintilla(B::SCI_APPENDTEXT, 1UL, "\n");
    SMCmd->SendScintilla(B::SCI_APPENDTEXT, static_cast<unsigned long>(ALine.size()), ALine.constData());
    SMCmd->SendScintilla(B::SCI_EMPTYUNDOBUFFER);
    if (readOnly) SMCmd->SendScintilla(B::SCI_SETREADONLY, 1L);
}

void TCmdEngine::ConsoleReplaceLast(const QString& AText)
{
    using B = QsciScintillaBase;
    const QByteArray bytes = ConsoleText(AText).toUtf8();
    const bool readOnly = SMCmd->isReadOnly();
    if (readOnly) SMCmd->SendScintilla(B::SCI_SETREADONLY, 0L);
    const long start = SMCmd->SendScintilla(B::SCI_POSITIONFROMLINE, long(SMCmd->lines() - 1));
    const long end = SMCmd->SendScintilla(B::SCI_GETLENGTH);
    SMCmd->SendScintilla(B::SCI_DELETERANGE, start, end - start);
    SMCmd->SendScintilla(B::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.constData());
    SMCmd->SendScintilla(B::SCI_EMPTYUNDOBUFFER);
    if (readOnly) SMCmd->SendScintilla(B::SCI_SETREADONLY, 1L);
}

bool TCmdEngine::CanOutputToScreen() const
{
    return FTermOut || !FCmdExecFromFile;
}

void TCmdEngine::AddSQLLineConst()
{
    if (!CanOutputToScreen()) return;
    ConsoleAppend(SQLLineConst);
    SMCmd->SetCaretCharPos(SMCmd->CharCount());
}

void TCmdEngine::AddDocLineConst()
{
    if (!CanOutputToScreen()) return;
    ConsoleAppend(DocLineConst);
    SMCmd->SetCaretCharPos(SMCmd->CharCount());
}

void TCmdEngine::AddSQLLineWithNumber(int N)
{
    if (!CanOutputToScreen()) return;
    ConsoleAppend(GetLineNumberAsString(N));
    SMCmd->SetCaretCharPos(SMCmd->CharCount());
}

void TCmdEngine::DrawError(const QString& AText)
{
    const int length = int(ConsoleText(AText).size());
    const int count = SMCmd->CharCount();
    SMCmd->AddUserRange(count - length, length, StyleRedLine);
}

void TCmdEngine::DrawAndPrintError(const QString& AText)
{
    if (OnRunThread()) {
        FCmdExecThread->Post(TCmdConsoleOp::AppendRed, AText);
        return;
    }
    ToSpool(AText);
    if (CanOutputToScreen()) DrawError(AText);
}

void TCmdEngine::CmdClear()
{
    SMCmd->clear();
    FConsoleRoom = 0;
    SMCmd->ClearUserRanges(StyleRedLine);
    ShowConnectInfo();
}

void TCmdEngine::ShowConnectInfo()
{
    if (OraSession1 && OraSession1->Connected()) {
        ConnectionStringLocal = OraSession1->Username();
        if (!OraSession1->Server().isEmpty()) ConnectionStringLocal += u'@' + OraSession1->Server();
        try {
            OracleVersion = pOwner->SelectSQLText(QStringLiteral("select banner from v$version where rownum < 2"), {}, {},
                                                  OraSession1, OraQueryCmdWnd);
        } catch (const rtl::Exception&) {
            OracleVersion.clear();
        }
        if (OraQueryCmdWnd) OraQueryCmdWnd->Close();
        ToSpool(QStringLiteral("Connected to ") + OracleVersion);
        ToSpool(QStringLiteral("Connected as ") + ConnectionStringLocal);
    } else {
        ConnectionStringLocal.clear();
        OracleVersion.clear();
        ToSpool(QStringLiteral("Not logged on"));
    }
    ToSpool(QString());
}

// ---------------------------------------------------------------------------------------------
// Status panels

void TCmdEngine::SetPanelState(const QString& APanelName, bool AOn)
{
    if (!pOwner) return;
    QWidget* panel = pOwner->findChild<QWidget*>(APanelName);
    if (!panel) return;
    // Black when on, the platform's medium grey when off.
    const vcl::TColor color = AOn ? vcl::clBlack : vcl::TColor(10789024);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::WindowText, vcl::ColorToQColor(color));
    palette.setColor(QPalette::ButtonText, vcl::ColorToQColor(color));
    palette.setColor(QPalette::Text, vcl::ColorToQColor(color));
    panel->setPalette(palette);
    panel->setProperty("captionColor", color);
}

// ---------------------------------------------------------------------------------------------
// History

void TCmdEngine::AddCmdToBuffer(const QString& ACmd)
{
    if (!IsSQLPLusCommand(ACmd)) FSQLBuffer = ACmd;
    QString entry = ACmd;
    entry.replace(QStringLiteral("\r\n"), c_Kestrin_NewLine_CmdWnd);
    entry.replace(u'\n', c_Kestrin_NewLine_CmdWnd);
    if (CommandsBufferList.isEmpty() || CommandsBufferList.last() != entry) {
        CommandsBufferList << entry;
        while (CommandsBufferList.size() > 50) CommandsBufferList.removeFirst();
    }
    CommandsBufferCurrentIndex = int(CommandsBufferList.size());
}

QString TCmdEngine::GetCommandFromBuffer(bool AIncCommand)
{
    if (CommandsBufferList.isEmpty()) return SQLLineConst;
    const int newest = int(CommandsBufferList.size()) - 1;
    if (AIncCommand)
        CommandsBufferCurrentIndex = std::min(CommandsBufferCurrentIndex + 1, newest);
    else
        CommandsBufferCurrentIndex = std::max(CommandsBufferCurrentIndex - 1, 0);
    CommandsBufferCurrentIndex = std::clamp(CommandsBufferCurrentIndex, 0, newest);
    return SQLLineConst + GetClearCommandFromBuffer(CommandsBufferList[CommandsBufferCurrentIndex]);
}

QString TCmdEngine::GetClearCommandFromBuffer(const QString& AText) const
{
    QString text = AText;
    text.replace(c_Kestrin_NewLine_CmdWnd, QStringLiteral("\n     "));
    return UFunc::EndCommand(text.trimmed());
}

// ---------------------------------------------------------------------------------------------
// Dispatch

bool TCmdEngine::ExecSqlPlusCmdWrap(QString& ACmd)
{
    QStringList words;
    ParseCmdToParams(ACmd, words);
    if (words.isEmpty()) return false;
    return ExecSqlPlusCmd(ACmd, words);
}

bool TCmdEngine::ExecSqlPlusCmd(QString& ACmd, const QStringList& AParams)
{
    bBreakScript = false;
    const QString w = AParams.value(0);
    const qsizetype n = AParams.size();
    const QString rest = ACmd.mid(w.size());
    const QString trimmedRest = rest.trimmed();
    auto is = [&w](std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (w == QLatin1String(name)) return true;
        return false;
    };

    if (is({"doc", "document"})) {
        bDocumentMode = true;
        AddDocLineConst();
        return true;
    }
    if (w == u"#" && bDocumentMode) {
        bDocumentMode = false;
        AddSQLLineConst();
        return true;
    }
    if (bDocumentMode) {
        AddDocLineConst();
        return true;
    }
    if (is({"cl", "clear"})) {
        const QString what = AParams.value(1);
        if (n == 1 || what == u"scr" || what == u"screen") {
            CmdClear();
            return true;
        }
        if (what == u"sql" || what == u"buff" || what == u"buffer") {
            FSQLBuffer.clear();
            ToSpool(QStringLiteral("sql cleared"));
            return true;
        }
        return false;
    }
    if (is({"exit", "quit"})) {
        bBreakScript = true;
        if (!bScriptPasteFromClipboard) FCloseWindow = true;
        return true;
    }
    if (is({"exec", "execute"})) {
        if (n == 1) {
            DrawAndPrintError(QStringLiteral("Usage: EXEC[UTE] statement"));
            ToSpool(QString());
            return true;
        }
        ACmd = QStringLiteral("begin ") + trimmedRest + (trimmedRest.endsWith(u';') ? QString() : QStringLiteral(";"))
               + QStringLiteral(" end;\n/");
        return false;
    }
    if (is({"pro", "prompt"})) {
        ToSpool(rest);
        return true;
    }
    if (is({"rem", "remark"})) return true;
    if (is({"spool", "spo"})) {
        if (n == 1) {
            DrawAndPrintError(QStringLiteral("Usage: SPOOL { file_name[.ext] | OFF }"));
            return true;
        }
        if (AParams[1] == u"off") {
            SpoolStop();
            return true;
        }
        QString name = trimmedRest;
        const QFileInfo info(name);
        if (name.endsWith(u'/') || name.endsWith(QDir::separator()) || info.fileName().isEmpty()) {
            const QString folder = name.isEmpty() ? QDir::tempPath() : name;
            name = QDir(folder).filePath(QStringLiteral("spool.lst"));
        } else if (info.suffix().isEmpty()) {
            name += QStringLiteral(".lst");
        }
        SpoolStart(name);
        return true;
    }
    if (is({"connect", "conn", "con"})) {
        OraSession1->Disconnect();
        QString user = trimmedRest, password, server = OraSession1->Server();
        const qsizetype at = user.lastIndexOf(u'@');
        if (at >= 0) {
            server = user.mid(at + 1).trimmed();
            user = user.left(at);
        }
        const qsizetype slash = user.indexOf(u'/');
        if (slash >= 0) {
            password = user.mid(slash + 1);
            user = user.left(slash);
        }
        OraSession1->SetUsername(user.trimmed());
        OraSession1->SetPassword(password);
        OraSession1->SetServer(server);
        try {
            OraSession1->Connect();
        } catch (const rtl::Exception& e) {
            DrawAndPrintError(e.Message());
        }
        ShowConnectInfo();
        return true;
    }
    if (w == u"disconnect") {
        OraSession1->Disconnect();
        ShowConnectInfo();
        return true;
    }
    if (w == u"start" || ACmd.trimmed().startsWith(u'@')) {
        RunScriptFile(ACmd, AParams);
        return true;
    }
    if (is({"desc", "describe"})) {
        DescribeCmd(trimmedRest);
        return true;
    }
    if (w == u"set") return ExecSetCmd(ACmd, AParams);
    if (w == u"define") {
        DrawAndPrintError(QStringLiteral("Command \"define\" ignored."));
        return true;
    }
    if (w == u"column") {
        DrawAndPrintError(QStringLiteral("Command \"column\" ignored."));
        return true;
    }
    if (w == u"show") return ExecShowCmd(ACmd, AParams);
    if (is({"run", "r"})) {
        if (FSQLBuffer.isEmpty()) {
            DrawAndPrintError(QStringLiteral("Nothing in SQL buffer to run."));
            return true;
        }
        ACmd = FSQLBuffer;
        const QString t = ACmd.trimmed();
        if (!t.endsWith(u'/') && !t.endsWith(u';')) ACmd += QStringLiteral("\n/");
        return false;
    }
    if (w == u"get") {
        GetCmd(trimmedRest, AParams);
        return true;
    }
    if (w == u"edit" && n == 1) {
        QString text = FSQLBuffer;
        if (UFrmSQLTextEditor::ShowSQLTextEditor(text, false, steUnknown, nullptr, QString())
            && !CommandsBufferList.isEmpty())
            FSQLBuffer = text;
        return true;
    }
    if (is({"view", "edit", "query"})) {
        if (n == 1) {
            DrawAndPrintError(QStringLiteral("Unsupported parametr ") + w + QStringLiteral(" <empty>"));
            return true;
        }
        QString owner, name, sub, link;
        const TObjectTypeIg kind = UObjectsOperations::GetObjectTypeFromInputWord(
            trimmedRest, SMCmd->Text(), SMCmd->CaretCharPos() + 1, owner, name, sub, link, false, SMCmd);
        if (kind == igUnknown || (kind == igUser && trimmedRest.contains(u'.'))) {
            DrawAndPrintError(QStringLiteral("Unknown object: ") + trimmedRest);
            return true;
        }
        bool opened = false;
        if (w == u"query") {
            opened = UObjectsOperations::IsRouted(&UObjectsOperations::TRoutes::QueryObject);
            if (opened) UObjectsOperations::QueryObject(kind, owner, name, false, sub, link);
        } else {
            opened = UObjectsOperations::GlobOpenObjectEditor(kind, owner, name, sub, link, w == u"view");
        }
        if (!opened)
            DrawAndPrintError(QStringLiteral("Unsupport command '") + w + QStringLiteral("' for object: ") + trimmedRest);
        return true;
    }
    if (is({"host", "ho"})) {
        HostCmd(trimmedRest, AParams);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Script files, DESCRIBE, GET, HOST

void TCmdEngine::RunScriptFile(const QString& ACmd, const QStringList& AParams)
{
    const QString cmd = ACmd.trimmed();
    QString name;
    if (cmd.startsWith(QLatin1String("@@")))
        name = QDir(CurrentSobakaFolder).filePath(cmd.mid(2).trimmed());
    else if (cmd.startsWith(u'@'))
        name = cmd.mid(1);
    else
        name = cmd.mid(AParams.value(0).size());
    name = name.trimmed();
    if (QFileInfo(name).suffix().isEmpty()) name += u'.' + FSuffix;
    const QFileInfo info(name);
    if (!info.isFile()) {
        DrawAndPrintError(QStringLiteral("unable to open file \"") + name + u'"');
        ToSpool(QString());
        return;
    }
    if (FScriptNesting >= MaxScriptNesting) {
        // A file that starts itself would otherwise run until the stack is gone.
        DrawAndPrintError(QStringLiteral("script file \"") + name + QStringLiteral("\" not started: more than ")
                          + QString::number(MaxScriptNesting) + QStringLiteral(" nested script files"));
        return;
    }
    CurrentSobakaFolder = info.absolutePath();
    ToSpool(QString());
    QString text;
    try {
        text = dac::TOraScriptParser::LoadScriptFile(name);
    } catch (const rtl::Exception& e) {
        DrawAndPrintError(e.Message());
    }
    // The run's worker runs it next, inside the run: its statements stay breakable there.
    FStartedScriptText = text;
    FStartedScript = true;
}

void TCmdEngine::DescribeCmd(const QString& ARest)
{
    if (!OraSession1 || !OraSession1->Connected()) {
        ToSpool(QStringLiteral("Not logged on"));
        return;
    }
    try {
        QString name = ARest, member;
        DM->OraSQLWhatTheWordSetParams(name, member);
        DM->OraSQLWhatTheWord->Execute();
        const QVariant t = DM->OraSQLWhatTheWord->ParamByName(QStringLiteral("t"))->Value();
        const int code = t.isValid() && !t.isNull() ? t.toInt() : 0;
        const TObjectTypeIg kind = code ? UObjectTypes::GetTextObjectType(code) : igUnknown;
        const QString o = DM->OraSQLWhatTheWord->ParamByName(QStringLiteral("o"))->AsString();
        const QString p = DM->OraSQLWhatTheWord->ParamByName(QStringLiteral("p"))->AsString();
        switch (kind) {
        case igUnknown:
            DrawAndPrintError(QStringLiteral("Object ") + ARest + QStringLiteral(" does not exist."));
            break;
        case igTable: case igIndOrgTable: case igPartitionedTable: case igPartitionedIndOrgTable: case igView:
        case igMaterialized_View:
            PaintDescribeObject(o, p);
            break;
        default:
            DrawAndPrintError(QStringLiteral("A ") + UObjectTypes::GetObjectTypeAsTextLower(kind)
                              + QStringLiteral(" cannot be described."));
            break;
        }
    } catch (const rtl::Exception& e) {
        DrawAndPrintError(e.Message());
    }
    ToSpool(QString());
}

void TCmdEngine::GetCmd(const QString& ARest, const QStringList& AParams)
{
    QString name = ARest;
    if (!name.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += u'.' + FSuffix;
    if (AParams.size() == 1 || name.isEmpty()) {
        DrawAndPrintError(QStringLiteral("Illegal, or missing, entity name"));
        return;
    }
    if (!QFileInfo(name).isFile()) {
        DrawAndPrintError(QStringLiteral("Unable to open \"") + name + u'"');
        return;
    }
    try {
        FSQLBuffer = UFunc::LoadStringFromFile(name);
        ToSpool(FSQLBuffer.endsWith(QLatin1String("\r\n")) ? FSQLBuffer.chopped(2) : FSQLBuffer);
    } catch (const rtl::Exception& e) {
        DrawAndPrintError(e.Message());
    }
}

void TCmdEngine::HostCmd(const QString& ARest, const QStringList& AParams)
{
    QString shell = qEnvironmentVariable("SHELL");
    if (shell.isEmpty()) shell = QStringLiteral("/bin/sh");
    QStringList args{QStringLiteral("-e"), shell};
    if (AParams.size() > 1) args << QStringLiteral("-c") << ARest;
    QProcess process;
    process.setProgram(QStringLiteral("x-terminal-emulator"));
    process.setArguments(args);
    process.setWorkingDirectory(QDir::currentPath());
    if (!process.startDetached())
        DrawAndPrintError(QStringLiteral("Cannot start x-terminal-emulator: ") + process.errorString());
}

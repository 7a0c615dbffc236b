// What the console shows after a statement (rows, feedback, DBMS_OUTPUT, rows processed, timing,
// automatic commits) and the one output channel of the engine: console lines and the spool file.
//
// The spool file is created at SPOOL and every line is appended as it is written, so a crash
// loses nothing already shown; a failed write is a red line and ends spooling. Rows go to the
// console in blocks of lines (one append each), never one console edit per row.

#include "sqlwindows/UCmdExec.h"

#include "core/UFunc_SqlText.h"
#include "core/UFunc_Strings.h"
#include "framework/UFrmMDIChildWithScript.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraScript.h"
#include "platform/dac/OraSession.h"
#include "platform/editor/SyntaxMemo.h"
#include "sqlwindows/UCmdUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Rows written to the console and the spool file with one call.
constexpr int RowsPerBlock = TCmdExecThread::BatchLines;

} // namespace

// ---------------------------------------------------------------------------------------------
// The output channel

void TCmdEngine::ToSpool(const QString& AText)
{
    if (OnRunThread()) {
        FCmdExecThread->SynchronizeTextForCmd(AText, true);
        return;
    }
    const bool screen = CanOutputToScreen();
    const bool spool = !SpoolFileName.isEmpty();
    if (!screen && !spool) return;
    // One conversion serves the console and the file.
    QString text = AText;
    if (text.contains(u'\r')) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
    }
    const QByteArray bytes = text.toUtf8();
    if (screen) ConsoleAppendUtf8(bytes);
    if (spool) SpoolWrite(bytes);
}

void TCmdEngine::ToSpool2(const QString& AText)
{
    if (AText.isEmpty()) return;
    if (OnRunThread()) {
        FCmdExecThread->SynchronizeTextForCmd(AText, false);
        return;
    }
    if (CanOutputToScreen()) ConsoleReplaceLast(AText);
    if (!SpoolFileName.isEmpty()) {
        QString text = AText;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        SpoolWrite(text.toUtf8());
    }
}

void TCmdEngine::SpoolWrite(const QByteArray& ALine)
{
    if (SpoolFile->write(ALine) == ALine.size() && SpoolFile->putChar('\n') && SpoolFile->flush()) return;
    const QString message = QStringLiteral("Cannot write spool file ") + SpoolFileName + QStringLiteral(": ")
                            + SpoolFile->errorString();
    SpoolFile.reset();
    SpoolFileName.clear();
    DrawAndPrintError(message);
}

void TCmdEngine::SpoolStart(const QString& AFileName)
{
    SpoolStop();
    const QFileInfo info(AFileName);
    if (!QDir().mkpath(info.absolutePath())) {
        DrawAndPrintError(QStringLiteral("Cannot create folder ") + info.absolutePath());
        return;
    }
    auto file = std::make_unique<QFile>(AFileName);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        DrawAndPrintError(QStringLiteral("Cannot create spool file ") + AFileName + QStringLiteral(": ") + file->errorString());
        return;
    }
    SpoolFile = std::move(file);
    SpoolFileName = AFileName;
    if (CanOutputToScreen()) {
        ConsoleAppend(QStringLiteral("Started spooling to ") + AFileName);
        ConsoleAppend(QString());
    }
}

void TCmdEngine::SpoolStop()
{
    if (SpoolFileName.isEmpty()) return;
    const QString name = SpoolFileName;
    SpoolFile->close();
    const bool failed = SpoolFile->error() != QFileDevice::NoError;
    const QString error = SpoolFile->errorString();
    SpoolFile.reset();
    SpoolFileName.clear();
    if (failed) DrawAndPrintError(QStringLiteral("Cannot write spool file ") + name + QStringLiteral(": ") + error);
    if (CanOutputToScreen()) {
        ConsoleAppend(QStringLiteral("Stopped spooling to ") + name);
        ConsoleAppend(QString());
    }
}

// ---------------------------------------------------------------------------------------------
// After a statement

void TCmdEngine::OraQueryCmdWndAfterExecute(dac::TOraDataSet* Sender, bool Result)
{
    if (!Result || !Sender) return;
    if (FServerOutput) {
        if (auto* window = qobject_cast<TFrmMDIChildWithScript*>(pOwner)) {
            // The window's block reads on the run's thread; the lines are console lines (and
            // spooled) like any output.
            window->Q_DBMS_Output->SetSession(OraSession1);
            const QString error = TFrmMDIChildWithScript::ReadDBMS_Output(
                window->Q_DBMS_Output, [this](const QString& lines) { ToSpool(lines); });
            if (!error.isEmpty()) ShowErrorWindow(error);
        }
    }
    const int kind = Sender->SQLType();
    QString message;
    switch (kind) {
    case 3: case 5: case 9: case 189:
        message = UFunc::GetMsgRowProcessed(Sender->RowsProcessed(), kind);
        break;
    case 4:
        break;
    default: {
        bool changed = false;
        TObjectTypeIg objType = igUnknown;
        message = UFunc::GetSqlTypeExecTextSuccessful(kind, changed, objType);
        break;
    }
    }
    if (!message.isEmpty()) ToSpool(u'\n' + message + u'\n');
}

void TCmdEngine::OraScript1AfterExecute(dac::TOraScript* Sender, const QString& SQL)
{
    auto timing = [this] {
        TimeOfExecution = FStatementTimer.isValid() ? int(FStatementTimer.elapsed()) : 0;
        if (FTiming) ToSpool(QStringLiteral("Elapsed: ") + UFunc::GetTimeFromMSec(TimeOfExecution));
    };
    if (IsBreakExecution()) {
        if (!bBreakMarkered) {
            ToSpool(QStringLiteral("\nExecution was cancelled by user\n"));
            bBreakMarkered = true;
        }
        timing();
        return;
    }
    if (FAutoCommit >= 0) {
        bool commit = FAutoCommit <= 1;
        if (!commit && ++FAutoCommitCounter >= FAutoCommit) {
            FAutoCommitCounter = 0;
            commit = true;
        }
        if (commit) {
            try {
                OraSession1->Commit();
            } catch (const rtl::Exception& e) {
                DrawAndPrintError(e.Message());
            }
        }
    }
    if (OraQueryCmdWnd && OraQueryCmdWnd->Active()) {
        FLastRows = 0;
        if (!(AutotraceCmd.Enabled && AutotraceCmd.TraceOnly)) FLastRows = PrintRows(OraQueryCmdWnd);
        if (AutotraceCmd.Enabled) AutotraceAfterQuery(SQL);
        OraQueryCmdWnd->Close();
    }
    timing();
}

qint64 TCmdEngine::PrintRows(dac::TOraDataSet* DataSet)
{
    ToSpool(QString());
    if (OnRunThread())
        FCmdExecThread->Post(TCmdConsoleOp::CaretToEnd, QString());
    else
        SMCmd->SetCaretCharPos(SMCmd->CharCount());
    const int count = DataSet->FieldCount();
    std::vector<db::TField*> fields(count);
    std::vector<int> widths(count);
    QString heading, underline;
    int widest = 0;
    for (int k = 0; k < count; ++k) {
        db::TField* field = DataSet->Fields().Fields(k);
        fields[k] = field;
        const int w = std::max(UCmdUtil::GetDefCmdFieldSize(field), int(field->FieldName().size()));
        widths[k] = w;
        widest = std::max(widest, w);
        heading += field->FieldName().leftJustified(w, u' ', true) + FColsep;
        if (!FUnderline.isEmpty()) underline += QString(w, FUnderline[0]) + FColsep;
    }
    if (FHeading) {
        ToSpool(heading);
        if (!FUnderline.isEmpty()) ToSpool(underline);
    }
    const QString blanks(widest, u' ');
    QString block;
    int inBlock = 0;
    qint64 rows = 0;
    auto flush = [&] {
        if (inBlock == 0) return;
        block.chop(1);   // the last line's break
        ToSpool(block);
        block.resize(0);
        inBlock = 0;
    };
    auto feedback = [&] {
        if (FFeedBack != -1 && (rows >= FFeedBack || rows == 0)) {
            ToSpool(UFunc::GetStrRowsSelected(rows));
            ToSpool(QString());
        }
    };
    while (!DataSet->Eof()) {
        if (IsBreakExecution()) {
            flush();
            ToSpool(QString());
            ToSpool(QStringLiteral("Execution was cancelled by user"));
            if (FFeedBack != -1 && rows >= FFeedBack) ToSpool(UFunc::GetStrRowsSelected(rows));
            ToSpool(QString());
            bBreakMarkered = true;
            return rows;
        }
        for (int k = 0; k < count; ++k) {
            const db::TField* field = fields[k];
            const int w = widths[k];
            QString text;
            if (field->IsNull())
                text = FNullStr;
            else
                text = field->IsBlob() ? field->AsString() : field->DisplayText();
            const QStringView shown = QStringView(text).left(w);
            block += shown;
            block += QStringView(blanks).left(w - shown.size());
            block += FColsep;
        }
        block += u'\n';
        ++rows;
        if (++inBlock == RowsPerBlock) flush();
        DataSet->Next();
    }
    flush();
    ToSpool(QString());
    feedback();
    return rows;
}

// SET and SHOW: the options of the interpreter and the settings it reports. Every refusal is a
// red console line; a refused option keeps its value (AUTOCOMMIT's counter excepted).

#include "sqlwindows/UCmdExec.h"

#include "core/UDM.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQLText.h"
#include "platform/dac/OraSession.h"

namespace {

const QString UsageAutotrace =
    QStringLiteral("Usage: SET AUTOT[RACE] {OFF | ON | TRACE[ONLY]} [EXP[LAIN]] [STAT[ISTICS]]");
const QString UsageAutocommit =
    QStringLiteral("Usage: SET AUTOCOMMIT [ON | OFF | IMM[EDIATE] | number between 0 and 2000000000]");
const QString UsageColsep = QStringLiteral("Usage: SET COLSEP { \" \" | text}");
const QString UsageServerOutput = QStringLiteral("serveroutput must be set [ON | OFF] [SIZE n | unlimited]");

bool OneOf(const QString& w, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (w == QLatin1String(name)) return true;
    return false;
}

// A whole number of decimal digits (a sign allowed) within the range; false for any other text.
bool IntegerIn(const QString& text, qint64 low, qint64 high, qint64& value)
{
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok && value >= low && value <= high;
}

bool IsInteger(const QString& text, qint64& value)
{
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok;
}

// One leading and one trailing quote (either kind) removed.
QString Unquoted(const QString& text)
{
    QString t = text;
    if (t.startsWith(u'\'') || t.startsWith(u'"')) t.remove(0, 1);
    if (t.endsWith(u'\'') || t.endsWith(u'"')) t.chop(1);
    return t;
}

} // namespace

bool TCmdEngine::ExecSetCmd(QString& ACmd, const QStringList& AParams)
{
    const qsizetype n = AParams.size();
    if (n == 1) {
        DrawAndPrintError(QStringLiteral("SET command requires an argument."));
        return true;
    }
    const QString option = AParams[1];
    const QString v = AParams.value(2);
    const bool onOff = n == 3 && (v == u"on" || v == u"off");

    // ON/OFF options with a panel or without one.
    auto flag = [&](std::atomic<bool>& field, const char* name, const QString& panel) {
        if (!onOff) {
            DrawAndPrintError(QLatin1String(name) + QStringLiteral(" must be set ON or OFF"));
            return true;
        }
        field = v == u"on";
        if (!panel.isEmpty()) SetPanelState(panel, field.load());
        return true;
    };
    // UNDERLINE, BLOCKTERMINATOR, DEFINE: ON, OFF or one character.
    auto oneChar = [&](QString& field, const char* name, const QString& onValue, bool punctuation) {
        if (n == 2) {
            DrawAndPrintError(QStringLiteral("string expected but not found"));
            return true;
        }
        if (n > 3) {
            DrawAndPrintError(QLatin1String(name) + QStringLiteral(" must be set only one value"));
            return true;
        }
        if (v == u"on") {
            field = onValue;
            return true;
        }
        if (v == u"off") {
            field.clear();
            return true;
        }
        if (v.size() > 1) {
            DrawAndPrintError(QStringLiteral("string \"") + v + QStringLiteral("\" is too long. maximum size is 1 character."));
            return true;
        }
        if (punctuation) {
            const char16_t c = v[0].unicode();
            if (c > 127 || c == u'\'' || !std::ispunct(int(c))) {
                DrawAndPrintError(QStringLiteral("blockterminator character cannot be alphanumeric or whitespace"));
                return true;
            }
        }
        field = v;
        return true;
    };

    if (OneOf(option, {"autot", "autotrace"})) {
        const bool first = OneOf(v, {"off", "on", "trace", "traceonly"});
        bool reports = true;
        for (qsizetype k = 3; k < n; ++k)
            reports = reports && OneOf(AParams[k], {"exp", "explain", "stat", "statistics"});
        if (n < 3 || !first || !reports) {
            DrawAndPrintError(UsageAutotrace);
            return true;
        }
        const QString w4 = AParams.value(3), w5 = AParams.value(4);
        AutotraceCmd.Enabled = OneOf(v, {"on", "trace", "traceonly"});
        AutotraceCmd.TraceOnly = OneOf(v, {"trace", "traceonly"});
        AutotraceCmd.Explain = AutotraceCmd.Enabled
                               && (n == 3 || OneOf(w4, {"exp", "explain"}) || (n == 5 && OneOf(w5, {"exp", "explain"})));
        AutotraceCmd.Statistics = AutotraceCmd.Enabled
                                  && (n == 3 || OneOf(w4, {"stat", "statistics"}) || (n == 5 && OneOf(w5, {"stat", "statistics"})));
        // Turned on inside a run: the queries after it are measured from here.
        if (bScriptExecuting && AutotraceCmd.Enabled) AutotraceRunStart();
        return true;
    }
    if (OneOf(option, {"array", "arraysize"})) {
        qint64 value = 0;
        if (n != 3 || !IsInteger(v, value)) {
            DrawAndPrintError(QStringLiteral("arraysize option not a valid number"));
            return true;
        }
        if (value < 1 || value > 5000) {
            DrawAndPrintError(QStringLiteral("arraysize option ") + v + QStringLiteral(" out of range (1 through 5000)"));
            return true;
        }
        FArraySize = int(value);
        if (OraQueryCmdWnd) OraQueryCmdWnd->SetFetchRows(FArraySize);
        return true;
    }
    if (OneOf(option, {"auto", "autocommit"})) {
        FAutoCommitCounter = 0;
        if (n != 3) {
            DrawAndPrintError(UsageAutocommit);
            return true;
        }
        qint64 value = 0;
        if (OneOf(v, {"on", "imm", "immediate"}))
            FAutoCommit = 0;
        else if (v == u"off")
            FAutoCommit = -1;
        else if (IntegerIn(v, 0, 2000000000, value))
            FAutoCommit = value;
        else
            DrawAndPrintError(QStringLiteral("autocommit option not a valid"));
        return true;
    }
    if (option == u"colsep") {
        if (n != 3) {
            DrawAndPrintError(UsageColsep);
            return true;
        }
        FColsep = v == u"off" ? QString() : Unquoted(v);
        FSpaceCount = -1;
        return true;
    }
    if (option == u"echo") return flag(FEcho, "echo", QStringLiteral("PanelEcho"));
    if (OneOf(option, {"timi", "timing"})) return flag(FTiming, "timing", QStringLiteral("PanelTiming"));
    if (OneOf(option, {"term", "termout"})) return flag(FTermOut, "termout", QStringLiteral("PanelTermout"));
    if (OneOf(option, {"feed", "feedback"})) {
        qint64 value = 0;
        if (n == 3 && v == u"on")
            FFeedBack = 1;
        else if (n == 3 && v == u"off")
            FFeedBack = -1;
        else if (n == 3 && IntegerIn(v, 0, 50000, value))
            FFeedBack = int(value);
        else
            DrawAndPrintError(QStringLiteral("feedback must be set ON or OFF or number between 0 and 50000"));
        return true;
    }
    if (OneOf(option, {"autop", "autoprint"})) return flag(FAutoPrint, "autoprint", QString());
    if (OneOf(option, {"hea", "heading"})) return flag(FHeading, "heading", QStringLiteral("PanelHeading"));
    if (option == u"null") {
        if (n != 3) {
            DrawAndPrintError(QStringLiteral("null must be set only one value"));
            return true;
        }
        FNullStr = v;
        return true;
    }
    if (OneOf(option, {"serverout", "serveroutput"})) {
        qint64 size = 0;
        const bool valid = (n == 3 || n == 5) && (v == u"on" || v == u"off")
                           && (n == 3 || (AParams[3] == u"size" && (AParams[4] == u"unlimited" || IsInteger(AParams[4], size))));
        if (!valid) {
            DrawAndPrintError(UsageServerOutput);
            return true;
        }
        FServerOutput = v == u"on";
        if (n == 5) FServerOutputSize = AParams[4] == u"unlimited" ? -1 : int(size);
        if (FServerOutput) {
            // Servers after 9 take no limit (null); older ones need the size.
            const bool unlimited = FServerOutputSize == -1 || UDM::GetOracleVersion() > 9;
            try {
                OraQuery1->Close();
                OraQuery1->SetSession(OraSession1);
                OraQuery1->SetSQL(QStringLiteral("begin sys.dbms_output.enable(:s); end;"));
                dac::TOraParam* s = OraQuery1->ParamByName(QStringLiteral("s"));
                s->SetDataType(db::ftInteger);
                if (unlimited)
                    s->Clear();
                else
                    s->SetAsInteger(FServerOutputSize);
                OraQuery1->Execute();
            } catch (const rtl::Exception& e) {
                DrawAndPrintError(e.Message());
            }
        }
        return true;
    }
    if (OneOf(option, {"suf", "suffix"})) {
        if (n != 3) {
            DrawAndPrintError(QStringLiteral("suffix must be set only one value"));
            return true;
        }
        FSuffix = v;
        return true;
    }
    if (OneOf(option, {"und", "underline"})) return oneChar(FUnderline, "underline", QStringLiteral("-"), false);
    if (OneOf(option, {"blo", "blockterminator"}))
        return oneChar(FBlockTerminator, "blockterminator", QStringLiteral("."), true);
    if (OneOf(option, {"def", "define"})) return oneChar(FDefine, "define", QStringLiteral("&"), false);
    if (OneOf(option, {"spa", "space"})) {
        if (n > 3) {
            DrawAndPrintError(QStringLiteral("space must be set only one value"));
            return true;
        }
        if (n == 2) {
            FSpaceCount = 0;
            FColsep.clear();
            return true;
        }
        qint64 value = 0;
        if (!IntegerIn(v, 0, 10, value)) {
            DrawAndPrintError(QStringLiteral("space must be set number between 0 and 10"));
            return true;
        }
        FSpaceCount = int(value);
        FColsep = QString(FSpaceCount, u' ');
        return true;
    }
    if (OneOf(option, {"lin", "linesize", "newp", "newpage", "pages", "pagesize", "pau", "pause", "scan", "show",
                       "showmode"}))
        return true;
    if (option == u"transaction") return false;
    const QString cmd = ACmd.trimmed();
    const qsizetype blank = cmd.indexOf(u' ');
    DrawAndPrintError(QStringLiteral("Unknown SET option \"") + (blank < 0 ? QString() : cmd.mid(blank + 1)) + u'"');
    return true;
}

bool TCmdEngine::ExecShowCmd(QString& ACmd, const QStringList& AParams)
{
    if (!OraSession1 || !OraSession1->Connected()) {
        ToSpool(QStringLiteral("Not logged on"));
        return true;
    }
    const QString cmd = ACmd.trimmed();
    const QString arg = cmd.mid(AParams.value(0).size()).trimmed();
    const QString key = arg.toLower();
    if (arg.isEmpty()) return true;
    if (key == u"user") {
        ToSpool(QStringLiteral("USER is \"") + OraSession1->Username().toUpper() + u'"');
        return true;
    }
    if (key == u"parameters") {
        ACmd = QStringLiteral("select name, type, value from sys.v_$parameter order by 1;");
        return false;
    }
    if (key.startsWith(QLatin1String("parameters ")) || key.startsWith(QLatin1String("parameter "))) {
        // The text stays one literal of the query whatever quotes it holds.
        QString text = arg.mid(arg.indexOf(u' ') + 1).trimmed();
        text.replace(u'\'', QStringLiteral("''"));
        ACmd = QStringLiteral("select name, type, value from sys.v_$parameter where name like '%") + text
               + QStringLiteral("%' order by 1;");
        return false;
    }
    if (key == u"spool" || key == u"spoo") {
        ToSpool(SpoolFileName.isEmpty() ? QStringLiteral("spool OFF") : QStringLiteral("spool ON"));
        return true;
    }
    if (key == u"sqlcode") {
        ToSpool(QStringLiteral("sqlcode ") + QString::number(ShowLastErr));
        return true;
    }
    if (key == u"sga") {
        ACmd = QStringLiteral("SELECT * FROM v$sga;");
        return false;
    }
    if (key == u"recyclebin") {
        ACmd = QStringLiteral("SELECT * FROM SYS.USER_RECYCLEBIN;");
        return false;
    }
    DrawAndPrintError(QStringLiteral("Unsupported command \"") + arg + u'"');
    return true;
}

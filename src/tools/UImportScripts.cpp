#include "tools/UImportScripts.h"

#include <QRegularExpression>

#include "core/UDM_SyntKeywords.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_Strings.h"
#include "platform/dac/OraSQL.h"
#include "platform/dac/OraScriptParser.h"
#include "platform/dac/OraSession.h"
#include "platform/rtl/SysUtils.h"

namespace UImportScripts {

namespace {

const QString CRLF = QStringLiteral("\r\n");

bool IsNumberType(const QString& DataType) { return DataType == QLatin1String("NUMBER"); }

} // namespace

bool TDataStatements::ReadsAsNumber(const QString& Value)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    return number.match(Value).hasMatch();
}

QString TDataStatements::Literal(const QString& Value)
{
    QString v = Value;
    v.replace(u'\'', QLatin1String("''"));
    return u'\'' + v + u'\'';
}

QString TDataStatements::BindName(const QString& Source, int Index)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,29}$"));
    if (plain.match(Source).hasMatch() && !UDM::SyntReservedWords().contains(Source.toUpper()))
        return Source;
    return QStringLiteral("P%1").arg(Index + 1);
}

TDataStatements::TDataStatements(const QString& Table, const QVector<TMapRow>& Map, const QStringList& SourceFields,
                                 bool ArrayDML)
    : FArrayDML(ArrayDML), FMap(Map), FSourceFields(SourceFields)
{
    QStringList columns;
    for (const TMapRow& r : Map)
        if (!r.Destination.trimmed().isEmpty()) columns << r.Destination;
    for (int i = 0; i < Map.size(); ++i) {
        FFieldOfMap << int(SourceFields.indexOf(Map[i].Source));
        if (columns.isEmpty() || !Map[i].Destination.trimmed().isEmpty()) FTaking << i;
    }
    FHead = QStringLiteral("insert into ") + Table;
    FHead += columns.isEmpty() ? QStringLiteral(" values (") : QStringLiteral(" (") + columns.join(QLatin1String(", ")) + u')' + CRLF + QStringLiteral("values (");
    if (!ArrayDML) return;
    // The binds in the order the statement names them; a source named twice binds once.
    const auto addBind = [this](int mapIndex) {
        const QString name = BindName(FMap[mapIndex].Source, mapIndex);
        if (FBindNames.contains(name, Qt::CaseInsensitive)) return;
        FBindNames << name;
        FBindFields << FFieldOfMap[mapIndex];
    };
    for (int i : FTaking) {
        if (FMap[i].Function.isEmpty()) addBind(i);
        else
            for (int j = 0; j < FMap.size(); ++j)
                if (!FMap[j].Source.isEmpty()
                    && UFunc::FindText(FMap[i].Function, FMap[j].Source, false, true) > 0)
                    addBind(j);
    }
}

QString TDataStatements::SourceValue(const QString& Source, int MapIndex, const QStringList& Row) const
{
    if (FArrayDML) return u':' + BindName(Source, MapIndex);
    const int field = int(FSourceFields.indexOf(Source));
    const QString v = field >= 0 ? Row.value(field) : QString();
    if (v.isEmpty()) return IsNumberType(FMap[MapIndex].DataType) ? QString() : QStringLiteral("''");
    if (IsNumberType(FMap[MapIndex].DataType) && ReadsAsNumber(v)) return v.trimmed();
    return Literal(v);
}

QString TDataStatements::FunctionText(int MapIndex, const QStringList& Row) const
{
    QString f = FMap[MapIndex].Function;
    for (int j = 0; j < FMap.size(); ++j) {
        const QString& s = FMap[j].Source;
        if (s.isEmpty()) continue;
        int pos = UFunc::FindText(f, s, false, true);
        while (pos > 0) {
            if (pos > 1 && f[pos - 2] == u':') {
                pos = UFunc::FindText(f, s, false, true, pos + 1);
                continue;
            }
            QString by = SourceValue(s, j, Row);
            if (by.isEmpty()) by = QStringLiteral("null");
            f.replace(pos - 1, s.size(), by);
            pos = UFunc::FindText(f, s, false, true, pos + int(by.size()));
        }
    }
    return f;
}

QString TDataStatements::Value(int MapIndex, const QStringList& Row) const
{
    QString v = !FMap[MapIndex].Function.isEmpty() ? FunctionText(MapIndex, Row)
                                                   : SourceValue(FMap[MapIndex].Source, MapIndex, Row);
    if (v.isEmpty() || v == QLatin1String("''")) v = QStringLiteral("null");
    return v;
}

QString TDataStatements::Statement(const QStringList& Row) const
{
    QString s = FHead;
    for (int k = 0; k < FTaking.size(); ++k) {
        if (k) s += QLatin1String(", ");
        s += Value(FTaking[k], Row);
    }
    return s + u')';
}

QString TDataStatements::ArrayStatement() const { return Statement(QStringList()); }

QString TDataStatements::DataScript(const UImportRows::TTextRows& Rows, int CommitEvery, bool CommitOnlyOnCompletion) const
{
    if (FArrayDML) return Rows.IsEmpty() ? QString() : ArrayStatement() + CRLF;
    QString text;
    const int n = qMax(1, CommitEvery);
    for (qsizetype i = 0; i < Rows.RowCount(); ++i) {
        text += Statement(Rows.Row(i)) + u';' + CRLF;
        if (!CommitOnlyOnCompletion && (i + 1) % n == 0) text += CRLF + QStringLiteral("Commit;") + CRLF + CRLF;
    }
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    if (!text.endsWith(QLatin1String("Commit;"))) text += CRLF + CRLF + QStringLiteral("Commit;") + CRLF + CRLF;
    return text + CRLF;
}

TRunResult Run(dac::TOraSession* Session, QObject* Component, const TRunInput& In, const std::atomic<bool>& Stop)
{
    TRunResult r;
    dac::TOraSession::TRun hold(Session, Component);
    dac::TOraSQL sql;
    sql.SetSession(Session);
    sql.SetAutoCommit(false);
    qint64 pending = 0;
    const auto commit = [&] {
        Session->Commit();
        r.RowsCommitted += pending;
        pending = 0;
    };
    const auto breakOff = [&](const QString& message) {
        r.Broken = true;
        r.BreakMessage = message;
    };
    // One statement; false when the run breaks off.
    const auto runOne = [&](const QString& text, int index) {
        if (Stop.load()) {
            breakOff(QStringLiteral("The import was stopped."));
            return false;
        }
        ++r.Statements;
        try {
            sql.SetSQL(text);
            sql.Execute();
            return true;
        } catch (const rtl::Exception& e) {
            if (In.BreakOnFirstError || Stop.load()) {
                breakOff(text + CRLF + CRLF + e.Message());
                return false;
            }
            ++r.Errors;
            r.Log += QStringLiteral("Error %1").arg(r.Errors) + CRLF + QStringLiteral("Statement %1").arg(index) + CRLF
                     + text + CRLF + e.Message() + CRLF + CRLF;
            return true;
        }
    };
    const auto runScript = [&](const QString& script) {
        int i = 0;
        for (const dac::TScriptStatement& s : dac::TOraScriptParser::Parse(script)) {
            if (s.IsSqlPlus || s.Text.trimmed().isEmpty()) continue;
            if (!runOne(s.Text, ++i)) return false;
        }
        return true;
    };
    const TDataStatements data(In.Table, In.Map, In.SourceFields, In.ArrayDML);
    const int every = qMax(1, In.CommitEvery);
    try {
        bool ok = runScript(In.Initializing);
        if (ok && In.ArrayDML && !In.Rows.IsEmpty()) {
            const int a = qMax(1, In.ArraySize);
            sql.SetSQL(data.ArrayStatement());
            for (const QString& name : data.BindNames()) {
                dac::TOraParam* p = sql.ParamByName(name);
                p->SetDataType(db::ftString);
                p->SetSize(4000);
                p->SetLength(a);
            }
            const int total = int(In.Rows.RowCount());
            for (int start = 0; ok && start < total; start += a) {
                if (Stop.load()) {
                    breakOff(QStringLiteral("The import was stopped."));
                    ok = false;
                    break;
                }
                const int n = qMin(a, total - start);
                for (int b = 0; b < data.BindNames().size(); ++b) {
                    dac::TOraParam* p = sql.ParamByName(data.BindNames()[b]);
                    const int field = data.BindFields()[b];
                    for (int k = 0; k < n; ++k) {
                        const QString v = field >= 0 ? In.Rows.Value(start + k, field) : QString();
                        p->SetItemValue(k + 1, v.isNull() ? QVariant() : QVariant(v));
                    }
                }
                ++r.Statements;
                try {
                    sql.Execute(n);
                    pending += n;
                    r.RowsInserted += n;
                    if (!In.CommitOnlyOnCompletion && pending >= every) commit();
                } catch (const rtl::Exception& e) {
                    breakOff(QStringLiteral("Rows %1 to %2: ").arg(start + 1).arg(start + n) + e.Message());
                    ok = false;
                }
            }
        } else if (ok && !In.ArrayDML) {
            for (int i = 0; ok && i < int(In.Rows.RowCount()); ++i) {
                const int index = i + 1 + (In.CommitOnlyOnCompletion ? 0 : i / every);
                const int errors = r.Errors;
                ok = runOne(data.Statement(In.Rows.Row(i)), index);
                if (ok && errors == r.Errors) {
                    ++pending;
                    ++r.RowsInserted;
                }
                if (ok && !In.CommitOnlyOnCompletion && (i + 1) % every == 0) {
                    ++r.Statements;
                    commit();
                }
            }
        }
        if (ok) ok = runScript(In.Finalizing);
        if (ok) {
            if (!In.ArrayDML && (In.CommitOnlyOnCompletion || In.Rows.RowCount() % every != 0)) ++r.Statements;
            commit();
        }
    } catch (const rtl::Exception& e) {
        breakOff(e.Message());
    }
    if (r.Broken) {
        // A break that found no call under way ends the next one: the rollback is tried again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                Session->Rollback();
                break;
            } catch (const rtl::Exception&) {
                // A session that cannot roll back has lost its transaction already.
            }
        }
    }
    return r;
}

} // namespace UImportScripts

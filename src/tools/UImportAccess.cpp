#include "tools/UImportAccess.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"

namespace UImportAccess {

namespace {

// The program's standard output; raises when it is missing, cannot start or fails.
QByteArray Run(const QString& Program, const QStringList& Arguments, const QString& FileName)
{
    const QString path = QStandardPaths::findExecutable(Program);
    if (path.isEmpty())
        throw rtl::Exception(QStringLiteral("The program %1 was not found on the search path (it comes with the package mdbtools).")
                                 .arg(Program));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL would override the numeric locale.
    env.remove(QStringLiteral("LC_ALL"));
    env.insert(QStringLiteral("LC_NUMERIC"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    p.start(path, Arguments);
    if (!p.waitForStarted(-1))
        throw rtl::Exception(QStringLiteral("%1 could not be started: %2").arg(Program, p.errorString()));
    p.closeWriteChannel();
    QByteArray out;
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(-1);
        out += p.readAllStandardOutput();
    }
    out += p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QString reason = rtl::DecodeText(p.readAllStandardError()).trimmed();
        if (reason.isEmpty()) reason = QStringLiteral("exit code %1").arg(p.exitCode());
        throw rtl::Exception(QStringLiteral("%1 could not read \"%2\": %3").arg(Program, FileName, reason));
    }
    return out;
}

} // namespace

QStringList Tables(const QString& FileName)
{
    QStringList tables;
    const QString text = rtl::DecodeText(Run(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), FileName}, FileName));
    for (QString line : text.split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive)) continue;
        tables << line;
    }
    return tables;
}

UImportText::TTextTable Table(const QString& FileName, const QString& TableName)
{
    const QByteArray csv = Run(QStringLiteral("mdb-export"),
                               {QStringLiteral("--date-format"), QStringLiteral("%Y-%m-%d"), QStringLiteral("--datetime-format"),
                                QStringLiteral("%Y-%m-%d %H:%M:%S"), QStringLiteral("--bin"), QStringLiteral("hex"), FileName, TableName},
                               FileName);
    UImportText::TTextOptions o;
    o.Delimiter = u',';
    o.Quote = u'"';
    o.NameInHeader = true;
    o.NullWordIsEmpty = false;
    UImportText::TTextTable t = UImportText::ParseText(rtl::DecodeText(csv).toUtf8(), o);
    if (!t.Error.isEmpty()) throw rtl::Exception(QStringLiteral("mdb-export's listing of %1 is cut: %2").arg(TableName, t.Error));
    return t;
}

} // namespace UImportAccess

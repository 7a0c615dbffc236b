#pragma once
// The stand-in's side of the script windows' DBMS_OUTPUT block (which the stand-in does
// not run itself), shared by the window tests and the benchmarks.

#include <QVariant>

#include "framework/UFrmMDIChildWithScript.h"
#include "platform/dac/standin/StandinServer.h"

namespace testsupport {

// The server's answer to the script windows' DBMS_OUTPUT block, as the server runs it:
// five lines per get_lines, each line whole and followed by a line feed, until a
// get_lines gave fewer than five or the answer holds
// TFrmMDIChildWithScript::DBMSOutputCallBytes bytes.
inline dac::standin::TStandinAnswer DBMSOutputAnswer(const dac::standin::TStandinCall& c)
{
    QString text;
    qint64 bytes = 0;
    qint64 n = 5;
    while (n == 5 && bytes < TFrmMDIChildWithScript::DBMSOutputCallBytes) {
        const QStringList lines = c.GetOutputLines(5);
        n = lines.size();
        for (const QString& line : lines) {
            text += line + u'\n';
            bytes += line.toUtf8().size() + 1;
        }
    }
    return dac::standin::TStandinAnswer::Done(
        0, {{QStringLiteral("c"), text.isEmpty() ? QVariant() : QVariant(text)}, {QStringLiteral("n"), n}});
}

// Makes the server answer the block so.
inline int AnswerDBMSOutputBlock(dac::standin::TStandinServer& server)
{
    return server.OnMatch(QStringLiteral("sys\\.dbms_output\\.get_lines"), DBMSOutputAnswer);
}

} // namespace testsupport

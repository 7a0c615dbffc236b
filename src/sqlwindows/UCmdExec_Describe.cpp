// DESCRIBE: the column list of a table, view or materialized view from the dictionary, with
// each column's type, nullability, default and comment.

#include "sqlwindows/UCmdExec.h"

#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UFunc_OraHelpers.h"
#include "core/UFunc_SqlText.h"
#include "core/UFunc_Strings.h"
#include "platform/dac/OraDataSet.h"

#include <QScopeGuard>
#include <vector>

void TCmdEngine::PaintDescribeObject(const QString& AOwner, const QString& AName)
{
    dac::TOraQuery* q = OraQueryCmdWnd;
    q->Close();
    // Two passes over the rows: widths first, then the lines.
    const bool uniDirectional = q->UniDirectional();
    q->SetUniDirectional(false);
    auto restore = qScopeGuard([q, uniDirectional] {
        q->Close();
        q->SetUniDirectional(uniDirectional);
    });
    q->SetSQL(DM->TS->TextsCollection()->GetText(QStringLiteral("DescTable")));
    q->ParamByName(QStringLiteral("o"))->SetAsString(AOwner);
    q->ParamByName(QStringLiteral("n"))->SetAsString(AName);
    try {
        TOraDataSetHelper::OpenSafe(q);
    } catch (const rtl::EAbort&) {
        // The error window has told the user; nothing is printed.
        return;
    }

    auto text = [q](const char* name) { return q->FieldByName(QLatin1String(name))->AsString(); };
    std::vector<QString> types;
    int wType = 4;
    for (q->First(); !q->Eof(); q->Next()) {
        types.push_back(UFunc::GetFieldTypeLabel(text("DATA_TYPE"), text("DATA_PRECISION"), text("DATA_SCALE"),
                                                 text("CHAR_COL_DECL_LENGTH"), text("DATA_LENGTH"),
                                                 text("CHAR_USED"), text("CHAR_LENGTH")));
        wType = std::max(wType, int(types.back().size()));
    }
    const int wName = std::max(4, UFunc::MaxLenStrFromDS(q, QStringLiteral("COLUMN_NAME")));
    const int wDefault = std::max(7, UFunc::MaxLenStrFromDS(q, QStringLiteral("DATA_DEFAULT")));
    const int wComments = std::max(8, UFunc::MaxLenStrFromDS(q, QStringLiteral("COMMENTS")));
    auto pad = [](const QString& s, int width) { return UFunc::N_format_spaces(s, width, false); };

    QStringList lines;
    if (FHeading) {
        lines << pad(QStringLiteral("Name"), wName) + FColsep + pad(QStringLiteral("Type"), wType) + FColsep
                     + QStringLiteral("Nullable") + FColsep + pad(QStringLiteral("Default"), wDefault) + FColsep
                     + QStringLiteral("Comments");
        if (!FUnderline.isEmpty()) {
            QString underline;
            for (int w : {wName, wType, 8, wDefault, wComments}) underline += FUnderline.repeated(w) + FColsep;
            lines << underline;
        }
    }
    size_t row = 0;
    for (q->First(); !q->Eof(); q->Next(), ++row) {
        QString def = text("DATA_DEFAULT");
        while (def.endsWith(u' ') || def.endsWith(u'\n') || def.endsWith(u'\r')) def.chop(1);
        lines << pad(text("COLUMN_NAME"), wName) + FColsep + pad(types[row], wType) + FColsep
                     + pad(text("NULLABLE"), 8) + FColsep + pad(def, wDefault) + FColsep
                     + pad(text("COMMENTS"), 8) + FColsep;
    }
    ToSpool(lines.join(u'\n'));
}

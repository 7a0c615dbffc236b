// The value of a package constant, read from the package's source.

#include "framework/UParse.h"

#include "core/TextsStore.h"
#include "core/UDM.h"
#include "core/UFunc.h"
#include "core/UFunc_Names.h"
#include "core/UFunc_OraHelpers.h"
#include "framework/UUseDBAViews.h"
#include "platform/dac/OraAccess.h"
#include "platform/data/MemTableEh.h"

namespace UParse {

namespace {

QString NamePart(const QString& part)
{
    return UFunc::DeleteKavichki(UFunc::AnsiUpperCaseForObjNameCharByChar(part.trimmed()));
}

// C as a whole word of the upper-cased line.
bool HasWord(const QString& upperLine, const QString& c)
{
    for (int at = upperLine.indexOf(c); at >= 0; at = upperLine.indexOf(c, at + 1)) {
        const int end = at + int(c.size());
        if ((at == 0 || !UFunc::IsIdentChar(upperLine[at - 1])) && (end >= upperLine.size() || !UFunc::IsIdentChar(upperLine[end])))
            return true;
    }
    return false;
}

// The package (owner, name) a word names: one look-up of the pairs (user, P1) and
// (P1, P2), on the DBA view while it may be used.
bool FindPackage(const QString& p1, const QString& p2, QString& owner, QString& name)
{
    dac::TOraQuery* q = DM->OraQuery1;
    const QString sql = QStringLiteral(
        "select owner, object_name from sys.dba_objects where object_type = 'PACKAGE' and "
        "((owner = :u and object_name = :p1) or (owner = :p1 and object_name = :p2))");
    auto open = [&](const QString& text) {
        q->Close();
        q->SetSQL(text);
        UDM::SetQueryParams(q, {QStringLiteral("u"), QStringLiteral("p1"), QStringLiteral("p2")}, {DM->User, p1, p2});
        q->Open();
    };
    bool opened = false;
    if (UseDBAViews.GetDBA_Objects_available()) {
        try {
            open(sql);
            opened = true;
        } catch (const rtl::EAbort&) {
            throw;
        } catch (const rtl::Exception&) {
            UseDBAViews.FDBA_Objects_available = false;
        }
    }
    if (!opened) {
        QString all = sql;
        all.replace(QStringLiteral("dba_objects"), QStringLiteral("all_objects"));
        q->Close();
        q->SetSQL(all);
        UDM::SetQueryParams(q, {QStringLiteral("u"), QStringLiteral("p1"), QStringLiteral("p2")}, {DM->User, p1, p2});
        TOraDataSetHelper::OpenSafe(q);
    }
    const int rows = q->RecordCount();
    if (rows == 1) {
        q->First();
        owner = q->Fields().Fields(0)->AsString();
        name = q->Fields().Fields(1)->AsString();
    } else if (rows > 1) {
        owner = p1;
        name = p2;
    }
    q->Close();
    return rows > 0;
}

} // namespace

bool IsStrConstant(const QString& FromPackageOwner, const QString& Word, QString& ConstValue)
{
    ConstValue.clear();
    if (!DM || !DM->OraSessionMain->Connected()) return false;
    const int points = int(Word.count(u'.'));
    if (points != 1 && points != 2) return false;
    const QStringList parts = Word.split(u'.');
    // Three parts are owner, package and constant.
    const QString p1 = NamePart(parts[0]);
    const QString p2 = NamePart(parts[1]);
    const QString c = parts.last().trimmed().toUpper();
    QString owner, name;
    bool own = false;
    if (points == 1 && FromPackageOwner == DM->User
        && DM->MT_CurrentUserObjects->Locate(QStringLiteral("Type;Name"), QVariantList{QStringLiteral("PACKAGE"), p1},
                                             db::loCaseInsensitive)) {
        owner = FromPackageOwner;
        name = p1;
        own = true;
    } else if (!FindPackage(p1, p2, owner, name)) {
        return false;
    }
    own = own || owner == DM->User;
    dac::TOraQuery* q = DM->Q_PackageScripts;
    q->Close();
    if (own) {
        q->SetSQL(DM->TS->TextsCollection()->GetText(QStringLiteral("GetSourceTextUser")));
        UDM::SetQueryParams(q, {QStringLiteral("t"), QStringLiteral("n")}, {QStringLiteral("PACKAGE"), name});
        TOraDataSetHelper::OpenSafe(q);
    } else {
        const QString text = DM->TS->TextsCollection()->GetText(QStringLiteral("GetSourceText"));
        q->SetSQL(text);
        UDM::SetQueryParams(q, {QStringLiteral("t"), QStringLiteral("o"), QStringLiteral("n"), QStringLiteral("DBLink")},
                            {QStringLiteral("PACKAGE"), owner, name, QString()});
        TOraDataSetHelper::OpenSafe(q);
        if (q->Eof() && UseDBAViews.GetDBA_Source_available()) {
            QString dba = text;
            dba.replace(QStringLiteral("all_source"), QStringLiteral("dba_source"));
            try {
                q->Close();
                q->SetSQL(dba);
                UDM::SetQueryParams(q, {QStringLiteral("t"), QStringLiteral("o"), QStringLiteral("n"), QStringLiteral("DBLink")},
                                    {QStringLiteral("PACKAGE"), owner, name, QString()});
                q->Open();
            } catch (const rtl::EAbort&) {
                throw;
            } catch (const rtl::Exception&) {
                UseDBAViews.FDBA_Source_available = false;
            }
        }
    }
    // Rows are read only up to the line that gives the value.
    for (; q->Active() && !q->Eof(); q->Next()) {
        const QString line = q->Fields().Fields(0)->AsString();
        const int assign = line.indexOf(QLatin1String(":="));
        if (assign < 0 || !line.contains(u';')) continue;
        if (line.trimmed().startsWith(QLatin1String("--")) || !HasWord(line.toUpper(), c)) continue;
        QString value = line.mid(assign + 2);
        const int semi = value.indexOf(u';');
        if (semi >= 0) value.truncate(semi);
        value = value.trimmed();
        if (value.endsWith(u';')) value.chop(1);
        ConstValue = value;
        break;
    }
    q->Close();
    return !ConstValue.isEmpty();
}

} // namespace UParse

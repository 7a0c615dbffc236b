#include "browser/UObjectsOperations_Words.h"

#include "core/TextsStore.h"
#include "core/UCacheCA.h"
#include "core/UDM.h"
#include "core/UDM_SPR.h"
#include "core/UFunc_Names.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "framework/UFrmMDIChildWithScript.h"
#include "framework/UParse.h"
#include "platform/dac/OraAccess.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntaxMemo.h"

namespace UObjectsOperations {

namespace {

struct TBlockAnswer {
    TObjectTypeIg Kind = igUnknown;
    int Code = 0;
    QString O, P, P2;
};

TBlockAnswer ReadAnswer()
{
    dac::TOraSQL* s = DM->OraSQLWhatTheWord;
    TBlockAnswer a;
    const QVariant t = s->ParamByName(QStringLiteral("t"))->Value();
    a.Code = t.isValid() && !t.isNull() ? t.toInt() : 0;
    a.Kind = a.Code ? UObjectTypes::GetTextObjectType(a.Code) : igUnknown;
    a.O = s->ParamByName(QStringLiteral("o"))->AsString();
    a.P = s->ParamByName(QStringLiteral("p"))->AsString();
    a.P2 = s->ParamByName(QStringLiteral("p2"))->AsString();
    return a;
}

// The block for a name of its own (the trigger's table, a member of the edited package).
TBlockAnswer RunBlock(const QString& q, const QString& u)
{
    dac::TOraSQL* s = DM->OraSQLWhatTheWord;
    for (const char* out : {"t", "o", "p", "p2"}) s->ParamByName(QString::fromLatin1(out))->Clear();
    s->ParamByName(QStringLiteral("q"))->SetAsString(q);
    s->ParamByName(QStringLiteral("q2"))->SetAsString(QString());
    s->ParamByName(QStringLiteral("u"))->SetAsString(u);
    s->ParamByName(QStringLiteral("u2"))->SetAsString(QString());
    s->Execute();
    return ReadAnswer();
}

bool InScriptWindow(editor::TSyntaxMemo* memo)
{
    for (QObject* o = memo ? memo->parent() : nullptr; o; o = o->parent())
        if (qobject_cast<TFrmMDIChildWithScript*>(o)) return true;
    return false;
}

bool OnlyDots(const QString& w)
{
    for (QChar c : w)
        if (c != u'.') return false;
    return true;
}

} // namespace

bool HaveInvalidChars(const QString& s)
{
    if (s.size() > 120) return true;
    for (QChar c : s)
        if (c == u'\n' || c == u'\r' || c == u'\'' || c == u'(' || c == u')') return true;
    return false;
}

bool CheckSYSObject(const QString& pS, QString& objOwner, QString& objName, QString& objProcFunc, TObjectTypeIg& Res)
{
    if (!DM_SPR) return false;
    DM_SPR->EnsureRows();
    db::TMemTableEh* list = DM_SPR->MT_DataDictionaryViews;
    QString s = pS;
    if (s.startsWith(QLatin1String("DBMS_")) && list->Locate(QStringLiteral("Name"), s.section(u'.', 0, 0), db::loCaseInsensitive))
        s = QStringLiteral("SYS.") + s;
    bool sys = false;
    for (const char* prefix : {"SYS.DBMS_", "SYS.DBA_", "SYS.ALL_", "SYS.USER_"}) sys = sys || s.startsWith(QLatin1String(prefix));
    if (!sys) return false;
    const QString rest = s.mid(4);
    const int dot = rest.indexOf(u'.');
    const QString n = dot < 0 ? rest : rest.left(dot);
    if (list->Locate(QStringLiteral("Name"), n, db::loCaseInsensitive)) {
        Res = UObjectTypes::GetObjectTypeFromText(list->FieldByName(QStringLiteral("Type"))->AsString());
        objOwner = QStringLiteral("SYS");
        objName = n;
        objProcFunc = dot < 0 ? QString() : rest.mid(dot + 1);
    } else {
        Res = igUser;
        objOwner = objName = QStringLiteral("SYS");
    }
    return true;
}

void CheckWordInDBLinkObjects(const QString& AWord, const QString& pDBLink, TObjectTypeIg& AObjIgType, QString& AOwner,
                              QString& AObjName, QString& ADBLink)
{
    if (!DM || !DM->OraSessionMain->Connected()) return;
    const QString w = UFunc::AnsiUpperCaseForObjNameCharByChar(AWord);
    QString owner, name = w;
    if (!w.startsWith(u'"') && w.contains(u'.')) {
        owner = w.section(u'.', 0, 0);
        name = w.section(u'.', 1);
    }
    dac::TOraQuery* q = DM->OraQuery1;
    q->Close();
    q->SetSQL(QStringLiteral("select object_type, owner, object_name from all_objects@") + pDBLink
              + QStringLiteral(" where object_name = :n") + (owner.isEmpty() ? QString() : QStringLiteral(" and owner = :o")));
    q->ParamByName(QStringLiteral("n"))->SetAsString(UFunc::DeleteKavichki(name));
    if (!owner.isEmpty()) q->ParamByName(QStringLiteral("o"))->SetAsString(UFunc::DeleteKavichki(owner));
    try {
        q->Open();
        if (q->RecordCount() == 1) {
            AObjIgType = UObjectTypes::GetObjectTypeFromText(q->Fields().Fields(0)->AsString());
            AOwner = q->Fields().Fields(1)->AsString();
            AObjName = q->Fields().Fields(2)->AsString();
            ADBLink = QStringLiteral("@") + pDBLink;
        }
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception&) {
        // The remote dictionary may be out of reach: the word stays a link.
    }
    q->Close();
}

bool GetSynonymObject(QString& AOwner, QString& AName, TObjectTypeIg& ft)
{
    if (!DM) return false;
    dac::TOraQuery* q = DM->OraQuery1;
    bool found = false;
    try {
        q->Close();
        q->SetSQL(DM->TS->TextsCollection()->GetText(QStringLiteral("All_synonyms_and_type")));
        q->ParamByName(QStringLiteral("o"))->SetAsString(AOwner);
        q->ParamByName(QStringLiteral("t"))->SetAsString(AName);
        q->Open();
        if (!q->Eof()) {
            AOwner = q->Fields().Fields(0)->AsString();
            AName = q->Fields().Fields(1)->AsString();
            ft = UObjectTypes::GetObjectTypeFromText(q->Fields().Fields(2)->AsString());
            found = true;
        }
    } catch (const rtl::EAbort&) {
        throw;
    } catch (const rtl::Exception&) {
        found = false;
    }
    q->Close();
    return found;
}

TObjectTypeIg ResolveInputWord(const QString& AWord, const QString& ASQL, int iSelStart, QString& objOwner, QString& objName,
                               QString& objProcFunc, QString& objDBLink, bool bTrimRight, editor::TSyntaxMemo* pSynMemo)
{
    objOwner.clear();
    objName.clear();
    objProcFunc.clear();
    objDBLink.clear();
    TObjectTypeIg result = igUnknown;
    if (!DM || !DM->OraSessionMain->Connected()) return result;
    QString w = AWord.trimmed();
    if (w.isEmpty() || OnlyDots(w) || HaveInvalidChars(w)) return result;
    w = UFunc::AnsiUpperCaseForObjNameCharByChar(w);
    if ((w.contains(u' ') || w.contains(u'\t')) && !(w.size() > 1 && w.startsWith(u'"') && w.endsWith(u'"'))) return result;

    if (UParse::CheckInputWordForAlias(pSynMemo, w, iSelStart, objName)) return igQueryAlias;
    result = UParse::CheckInCodeVariables(pSynMemo, w, objOwner, objName, objProcFunc, bTrimRight);
    if (result != igUnknown) return result;
    if (DM_SPR && DM_SPR->IsRole(w)) {
        objOwner.clear();
        objName = w.toUpper();
        return igRole;
    }
    const bool useCache = Prefs().Get(Pref::CBCodeAssistantUseCache);
    if (iSelStart > 10 && (w.startsWith(QLatin1String("NEW.")) || w.startsWith(QLatin1String("OLD.")))) {
        const int colon = iSelStart - int(AWord.size());
        if (colon >= 1 && colon <= ASQL.size() && ASQL[colon - 1] == u':') {
            const QString n = UParse::GetTriggerObjectName(ASQL);
            if (!n.isEmpty()) {
                TObjectTypeIg cached = igUnknown;
                QString member;
                if (useCache && UCacheCA::CheckWordInCache(QStringLiteral("NEW_OLD.") + n, objOwner, objName, member, cached, false))
                    return cached;
                const TBlockAnswer a = RunBlock(n, QString());
                if (a.Kind == igTable || a.Kind == igView) {
                    objOwner = a.O;
                    objName = a.P;
                    UCacheCA::SaveCodeAssistentDataToCacheOnlyDescription(QStringLiteral("NEW_OLD.") + n, objOwner, objName,
                                                                          QString(), a.Kind);
                    return a.Kind;
                }
            }
        }
    }
    if (iSelStart > 10 && w.startsWith(QLatin1String("SELF."))) {
        const QString head = ASQL.left(1500).toLower();
        if (head.contains(QLatin1String("create")) && head.contains(QLatin1String("type")) && head.contains(QLatin1String("body"))
            && head.contains(QLatin1String("as"))) {
            const TOraObjectIg unit = UParse::GetOraObjectIgFromScript(ASQL, false);
            if (unit.ObjectType == igType_Body) {
                objOwner = unit.ObjectOwner;
                objName = unit.ObjectName;
                return igType_Body;
            }
        }
    }
    if (AWord.contains(u'@') && pSynMemo && pSynMemo->SyntResults() && InScriptWindow(pSynMemo) && DM_SPR) {
        DM_SPR->LoadDBLinksList();
        if (!DM_SPR->DBLinksList.isEmpty()) {
            const int at = AWord.indexOf(u'@');
            const QString object = AWord.left(at).trimmed();
            const QString link = AWord.mid(at + 1).trimmed();
            QString matched;
            for (const QString& l : DM_SPR->DBLinksList)
                if (!link.isEmpty() && l.left(link.size()).compare(link, Qt::CaseInsensitive) == 0) {
                    matched = l;
                    break;
                }
            if (!matched.isEmpty()) {
                result = igDatabase_Links;
                if (!object.isEmpty()) {
                    CheckWordInDBLinkObjects(object, matched, result, objOwner, objName, objDBLink);
                    return result;
                }
            }
        }
    }
    if (useCache && UCacheCA::CheckWordInCache(AWord, objOwner, objName, objProcFunc, result, bTrimRight)) return result;
    if (w.startsWith(u'.')) w.remove(0, 1);
    if (w.endsWith(u'.')) w.chop(1);
    if (CheckSYSObject(w, objOwner, objName, objProcFunc, result)) return result;
    const int dots = int(w.count(u'.'));
    if (dots == 1 || dots == 2) {
        const QString last = w.section(u'.', -1);
        if (last == QLatin1String("NEXTVAL") || last == QLatin1String("CURRVAL")) w.truncate(w.lastIndexOf(u'.'));
    }
    bool ownerQualified = false;
    if (!w.contains(u'.')) {
        const TOraObjectIg unit = UParse::GetOraObjectIgFromScript(ASQL, false);
        if (unit.ObjectType == igPackage || unit.ObjectType == igPackage_Header || unit.ObjectType == igPackage_Body) {
            QString q = UFunc::AnsiUpperCaseForObjOwnName(unit.ObjectName, w);
            if (!unit.ObjectOwner.isEmpty()) {
                q = UFunc::AnsiUpperCaseForObjName(unit.ObjectOwner) + u'.' + q;
                ownerQualified = true;
            }
            const TBlockAnswer a = RunBlock(q, UFunc::DeleteKavichki(UFunc::AnsiUpperCaseForObjName(w)));
            if (a.Kind == igPackageProcFunc || a.Kind == igPackageProcFuncResultTable) {
                objOwner = a.O;
                objName = a.P;
                objProcFunc = a.P2;
                return a.Kind;
            }
            if (a.Kind == igFunction || a.Kind == igProcedure) {
                objOwner = a.O;
                objName = a.P2;
                return a.Kind;
            }
        }
        if (!unit.ObjectOwner.isEmpty() && unit.ObjectOwner != DM->User && unit.ObjectType != igUnknown) {
            w = unit.ObjectOwner + u'.' + w;
            ownerQualified = true;
        }
    }
    QString rest;
    DM->OraSQLWhatTheWordSetParams(w, rest);
    try {
        DM->OraSQLWhatTheWord->Execute();
    } catch (const rtl::EOraError& e) {
        if (!e.Message().contains(QLatin1String("ORA-03135"))) throw;
        // A lost connection: once more on a new one.
        DM->OraSQLWhatTheWord->Session()->Disconnect();
        DM->OraSQLWhatTheWord->Session()->Connect();
        DM->OraSQLWhatTheWord->Execute();
    }
    const TBlockAnswer a = ReadAnswer();
    result = a.Kind;
    objOwner = a.O;
    objName = a.P;
    QString p2 = a.P2;
    if (p2.isEmpty() && !rest.isEmpty()) p2 = rest;
    objProcFunc = p2;
    if (ownerQualified && result == igUser) result = igUnknown;
    dac::TOraSQL* s = DM->OraSQLWhatTheWord;
    const QString u2 = s->ParamByName(QStringLiteral("u2"))->AsString();
    const QString q2 = s->ParamByName(QStringLiteral("q2"))->AsString();
    switch (result) {
    case igConstraint:
        objOwner = u2;
        objName = q2;
        objProcFunc = p2 + u'_' + a.P;
        break;
    case igFunction: case igProcedure:
        objName = p2;
        break;
    case igIndex:
        if (a.Code == 94) {
            objOwner = u2;
            objName = q2;
            objProcFunc = objOwner + u'.' + a.P;
        }
        break;
    case igPackage: case igPackageProcFunc: case igPackageProcFuncResultTable: case igType: case igType_Body:
        objProcFunc = p2;
        break;
    case igSynonym2:
        result = igSynonym;
        objOwner = u2;
        objName = q2;
        break;
    case igUser:
        if (AWord.count(u'.') == 1) {
            objOwner = objName = s->ParamByName(QStringLiteral("u"))->AsString();
        } else {
            result = igUnknown;
        }
        break;
    default:
        break;
    }
    return result;
}

} // namespace UObjectsOperations

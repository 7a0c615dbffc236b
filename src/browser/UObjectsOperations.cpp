#include "browser/UObjectsOperations.h"

#include <QCheckBox>

#include "core/UDM.h"
#include "core/UFunc.h"
#include "shell/UFrmMain.h"
#include "shell/UFrmPreferences.h"
#include "sqlwindows/UFrmSQLWindow.h"
#include "platform/editor/SyntaxMemo.h"

namespace UObjectsOperations {

bool NeedAddOwner(const QString& Owner)
{
    if (Owner.isEmpty()) return false;
    if (FrmPreferences && FrmPreferences->CBAlwaysAddOwner->isChecked()) return true;
    const QString user = DM ? DM->User : QString();
    return Owner.compare(user, Qt::CaseInsensitive) != 0;
}

QString GetFullVariantObjName(const QString& Owner, const QString& Name, const QString& Extra)
{
    QString result = UFunc::AnsiUpperCaseForObjName(Name);
    if (NeedAddOwner(Owner)) result = Owner + QLatin1Char('.') + result;
    if (!Extra.isEmpty()) result += QLatin1Char('.') + Extra;
    return result;
}

QString GetFullCreateOrReplaceScript(const QString& ObjType, const QString& Owner,
                                     const QString& Name, const QString& Source)
{
    qsizetype start = 0;
    while (start < Source.size() && Source.at(start).isSpace()) ++start;
    const QString text = Source.mid(start);
    if (ObjType.compare(QLatin1String("JAVA SOURCE"), Qt::CaseInsensitive) == 0) {
        const QString owner = Owner.isEmpty() ? QString() : Owner + QLatin1Char('.');
        return QStringLiteral("create or replace and compile java source named ") + owner
               + UFunc::AnsiUpperCaseForObjName(Name) + QStringLiteral(" as\r\n") + Source;
    }
    // The unit's name as the source writes it: up to the first character that
    // cannot be part of an (owner-qualified, quoted) name.
    qsizetype end = 0;
    while (end < text.size() && (UFunc::IsIdentChar(text.at(end)) || text.at(end) == QLatin1Char('.')))
        ++end;
    const QString written = text.left(end);
    const bool lower = written != written.toUpper() && written == written.toLower()
                       && !written.startsWith(QLatin1Char('"'));
    QString head = QStringLiteral("CREATE OR REPLACE ") + ObjType.toUpper() + QLatin1Char(' ');
    if (!Owner.isEmpty()) head += Owner.toUpper() + QLatin1Char('.');
    if (lower) head = head.toLower();
    return head + text;
}

TObjectTypeIg GetObjectTypeFromInputWord(const QString& Word, const QString& Text, int Position,
                                         QString& Owner, QString& Name, QString& SubObject,
                                         QString& DBLink, bool Option, editor::TSyntaxMemo* Editor)
{
    Owner.clear();
    Name.clear();
    SubObject.clear();
    DBLink.clear();
    // The object browser's name resolution is not part of this build yet: nothing is found.
    return igUnknown;
}

void OpenScriptEditor(TObjectTypeIg Kind, const QString& Owner, const QString& Name,
                      const QString& SubObject, const QString& DBLink, bool NewObject,
                      bool ReadOnly, int Line, bool Option)
{
    // Program windows are not part of this build yet: nothing opens.
}

void GlobOpenObjectEditor(TObjectTypeIg Kind, const QString& Owner, const QString& Name,
                          const QString& SubObject, const QString& DBLink, bool ViewOnly)
{
    // Object editors and program windows are not part of this build yet: nothing opens.
}

void QueryObject(TObjectTypeIg Kind, const QString& Owner, const QString& Name, bool ReadOnly,
                 const QString& SubObject, const QString& DBLink)
{
    // SQL windows are not part of this build yet: nothing opens.
}

void NewCmdWindowWithFileAndExecute(const QString& FileName)
{
    // Command windows are not part of this build yet: nothing opens.
}

TFrmSQLWindow* NewSQLWindowWithText(const QString& Text, const QString& Caption)
{
    auto* w = new TFrmSQLWindow(FrmMain);
    if (!Caption.isEmpty()) w->SetPanelCaption(Caption, false);
    w->SMSQLWin->SetText(Text);
    w->SetNeedSave(false);
    w->show();
    w->SMSQLWin->setFocus();
    return w;
}

void NewSQLWindowWithTextAndExecute(const QString& Text, const QString& Caption)
{
    NewSQLWindowWithText(Text, Caption)->ExecuteSQL();
}

} // namespace UObjectsOperations

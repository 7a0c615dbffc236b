#include "core/UDM_Pref.h"
#include "core/UImageTable.h"

#include <QFileInfo>
#include <algorithm>

#include "platform/editor/AutoReplace.h"
#include "core/UFunc_Names.h"
#include "core/UCheckParamCompletionFunctions.h"
#include "platform/editor/KeyMapping.h"
#include "platform/editor/MacroRecorder.h"
#include "platform/editor/ParamCompletion.h"
#include "platform/editor/SyntaxMemo.h"

TDM_Pref* DM_Pref = nullptr;

namespace {

db::TMemTableEh* NewTable(QObject* owner, const char* name)
{
    auto* t = new db::TMemTableEh(owner);
    t->setObjectName(QString::fromLatin1(name));
    return t;
}

db::TDataSource* NewSource(QObject* owner, const char* name, db::TDataSet* dataSet)
{
    auto* s = new db::TDataSource(owner);
    s->setObjectName(QString::fromLatin1(name));
    s->SetDataSet(dataSet);
    return s;
}

void DefineHotKeys(db::TMemTableEh* t)
{
    t->FieldDefs().Add("ID", db::ftInteger);
    t->FieldDefs().Add("Npp", db::ftInteger);
    t->FieldDefs().Add("Name", db::ftString, 300);
    t->FieldDefs().Add("Keys", db::ftWord);
    t->FieldDefs().Add("VisibleKeys", db::ftString, 50);
    t->FieldDefs().Add("Type", db::ftInteger);
    t->CreateDataSet();
    t->SetSortOrder(QStringLiteral("npp"));
}

void DefineObjects(db::TMemTableEh* t, bool working)
{
    t->FieldDefs().Add("ID", db::ftInteger);
    t->FieldDefs().Add("Name", db::ftString, 100);
    t->FieldDefs().Add("OriginalName", db::ftString, 100);
    t->FieldDefs().Add("Visible", db::ftBoolean);
    t->FieldDefs().Add("Npp", db::ftInteger);
    t->FieldDefs().Add("ImgInd", db::ftInteger);
    t->FieldDefs().Add("ParentID", db::ftInteger);
    if (working) {
        t->FieldDefs().Add("Where", db::ftString, 2000);
        t->FieldDefs().Add("OrderBy", db::ftString, 1000);
    }
    t->CreateDataSet();
    t->SetSortOrder(QStringLiteral("npp"));
}

struct THotKeyRow { int Id; const char* Name; int Keys; const char* Visible; int Npp; };
const THotKeyRow kHotKeys[] = {
    {1, "File / New / SQL Window", 0, "", 1},
    {4, "File / New / Explain Plan Window", 0, "", 4},
    {3, "File / New / Test Window", 0, "", 3},
    {2, "File / New / Command Window", 0, "", 2},
    {29, "File / Open", 16463, "Ctrl+O", 5},
    {5, "File / Save", 16467, "Ctrl+S", 6},
    {7, "File / Save All", 0, "", 8},
    {6, "File / Save As", 0, "", 7},
    {8, "File / E- mail", 0, "", 9},
    {9, "File / Close", 0, "", 10},
    {10, "File / Close All", 0, "", 11},
    {11, "File / New Instance", 0, "", 12},
    {14, "Session / Execute", 119, "F8", 202},
    {15, "Session / Break", 8219, "Shift+Esc", 203},
    {28, "Edit / Selection / UnComment", 0, "", 105},
    {27, "Edit / Selection / Comment", 0, "", 104},
    {33, "Edit / XML Formatter", 0, "", 119},
    {32, "Edit / Add for logging", 0, "", 120},
    {12, "Session / Log on", 0, "", 200},
    {13, "Session / Log off", 0, "", 201},
    {16, "Session / Commit", 121, "F10", 204},
    {17, "Session / Rollback", 8313, "Shift+F10", 205},
    {18, "Edit / Selection / Indent", 16457, "Ctrl + I", 100},
    {21, "Edit / Selection / Lowercase", 0, "", 103},
    {20, "Edit / Selection / Uppercase", 0, "", 102},
    {19, "Edit / Selection / Unindent", 16469, "Ctrl + U", 101},
    {30, "Session / Execute NonStop", 0, "", 206},
    {31, "Session / Execute Current SQL", 0, "", 207},
    {22, "Test Window / Start Debugger", 120, "F9", 300},
    {23, "Test Window / Step Into", 122, "F11", 301},
    {24, "Test Window / Step Over", 123, "F12", 302},
    {25, "Test Window / Step Out", 8315, "Shift+F12", 303},
    {26, "Test Window / Goto Next Exception", 0, "", 304},
};

struct TObjectRow { int Id; const char* Name; const char* OriginalName; int Npp; int ImgInd; };
const TObjectRow kObjects[] = {
    {29, "Recent objects", nullptr, 1, 0}, {1, "Clusters", nullptr, 2, 0},
    {2, "Constraints", nullptr, 3, 0}, {3, "Database links", nullptr, 4, 0},
    {30, "DBMS_Scheduler", nullptr, 5, 0}, {4, "DBMS_Jobs", nullptr, 6, 0},
    {5, "Directories", nullptr, 7, 0}, {6, "Functions", nullptr, 8, 0},
    {7, "Indexes", nullptr, 9, 0}, {28, "Java classes", nullptr, 10, 0},
    {27, "Java sources", nullptr, 11, 0}, {9, "Libraries", nullptr, 12, 0},
    {10, "Materialized views", nullptr, 13, 0}, {31, "Mat view Logs", "Materialized view logs", 14, 0},
    {11, "Packages", nullptr, 15, 0}, {12, "Procedures", nullptr, 16, 0},
    {13, "Queue tables", nullptr, 17, 0}, {14, "Queues", nullptr, 18, 0},
    {15, "Recycle bin", nullptr, 19, 9}, {16, "Roles", nullptr, 20, 0},
    {18, "Sequences", nullptr, 21, 0}, {19, "Synonyms", nullptr, 22, 0},
    {20, "Tables", nullptr, 23, 0}, {21, "Tablespaces", nullptr, 24, 0},
    {22, "Triggers", nullptr, 25, 0}, {23, "Type bodies", nullptr, 26, 0},
    {24, "Types", nullptr, 28, 0}, {25, "Users", nullptr, 28, 0},
    {26, "Views", nullptr, 29, 0},
};

struct TFileKindRow { int Id; const char* Name; const char* Ext; };
const TFileKindRow kFileKinds[] = {
    {1, "SQL Scripts", "sql"}, {2, "Function", "fnc"}, {3, "Procedure", "prc"},
    {4, "Package", "pck"}, {5, "Package head", "spc"}, {6, "Package body", "bdy"},
    {7, "Trigger", "trg"}, {8, "Type", "typ"}, {13, "Type head", "tps"},
    {9, "Type body", "tpb"}, {10, "Test Scripts", "tst"}, {11, "Command Files", "pdc"},
    {12, "Java Source", "jsp"},
};

struct THintStyleRow { const char* Name; vcl::TColor Color; bool Bold; bool Italic; };
const THintStyleRow kHintStyles[] = {
    {"SelectedParameter", vcl::clWindowText, true, false}, {"Style 1", vcl::clBlue, false, false},
    {"Style 2", vcl::clGreen, false, false}, {"Style 3", vcl::clWindowText, false, true},
    {"Style 4", vcl::clMaroon, true, false},
};

QVariant NullIfZero(int v) { return v ? QVariant(v) : QVariant(); }

} // namespace

TDM_Pref::TDM_Pref(QObject* owner)
    : vcl::TDataModule(owner), imglParams(QSize(11, 14), UImageTable::kParamImageCount, UImageTable::ParamImage)
{
    setObjectName(QStringLiteral("DM_Pref"));

    MT_FilesExtAndPaths = NewTable(this, "MT_FilesExtAndPaths");
    MT_FilesExtAndPaths->FieldDefs().Add("ID", db::ftInteger);
    MT_FilesExtAndPaths->FieldDefs().Add("Name", db::ftString, 30);
    MT_FilesExtAndPaths->FieldDefs().Add("Ext", db::ftString, 7);
    MT_FilesExtAndPaths->FieldDefs().Add("Path", db::ftString, 1000);
    MT_FilesExtAndPaths->CreateDataSet();
    DS_FilesExtAndPaths = NewSource(this, "DS_FilesExtAndPaths", MT_FilesExtAndPaths);

    MT_ForGridDemo = NewTable(this, "MT_ForGridDemo");
    MT_ForGridDemo->FieldDefs().Add("empno", db::ftInteger);
    MT_ForGridDemo->FieldDefs().Add("empname", db::ftString, 50);
    MT_ForGridDemo->CreateDataSet();
    DS_ForGridDemo = NewSource(this, "DS_ForGridDemo", MT_ForGridDemo);

    MT_HotKeys = NewTable(this, "MT_HotKeys");
    DefineHotKeys(MT_HotKeys);
    DS_HotKeys = NewSource(this, "DS_HotKeys", MT_HotKeys);
    MT_HotKeys2 = NewTable(this, "MT_HotKeys2");
    DefineHotKeys(MT_HotKeys2);

    MT_Objects2 = NewTable(this, "MT_Objects2");
    DefineObjects(MT_Objects2, false);
    MT_Objects = NewTable(this, "MT_Objects");
    DefineObjects(MT_Objects, true);
    DS_Objects = NewSource(this, "DS_Objects", MT_Objects);

    SyntAutoReplace1 = new editor::TAutoReplace(this);
    SyntAutoReplace1->setObjectName(QStringLiteral("SyntAutoReplace1"));
    SyntKeyMapping1 = new editor::TKeyMapping();
    ParamCompletion1 = new editor::TParamCompletion(this);
    ParamCompletion1->setObjectName(QStringLiteral("ParamCompletion1"));
    for (const THintStyleRow& r : kHintStyles) {
        vcl::TFont f;
        f.Name = QStringLiteral("Courier New");
        f.Size = 11;   // a text height of 15 pixels
        f.Color = r.Color;
        f.Bold = r.Bold;
        f.Italic = r.Italic;
        ParameterComplStyles.append({QString::fromLatin1(r.Name), f});
    }
    ParamCompletion1->Styles = &ParameterComplStyles;
    ParamCompletion1->Images = &imglParams;
    ParamCompletion1->OnGetParams = [this](editor::TParamCompletion* sender, const QString& name, int pos) {
        ParamCompletion1GetParams(sender, name, pos);
    };

    MT_Scripts = NewTable(this, "MT_Scripts");
    MT_Scripts->FieldDefs().Add("ID", db::ftInteger);
    MT_Scripts->FieldDefs().Add("Name", db::ftString, 200);
    MT_Scripts->FieldDefs().Add("Script", db::ftString, 30000);
    MT_Scripts->FieldDefs().Add("Npp", db::ftInteger);
    MT_Scripts->FieldDefs().Add("Visible", db::ftBoolean);
    MT_Scripts->CreateDataSet();
    MT_Scripts->SetSortOrder(QStringLiteral("npp"));
    DS_Scripts = NewSource(this, "DS_Scripts", MT_Scripts);
    ecMacroRecorder1 = new editor::TMacroRecorder(this);
    ecMacroRecorder1->setObjectName(QStringLiteral("ecMacroRecorder1"));

    FillDefaults();

    MT_Objects->AfterPost = [this](db::TDataSet* ds) { MT_ObjectsAfterPost(ds); };
    MT_Objects->AfterScroll = [this](db::TDataSet* ds) { MT_ObjectsAfterScroll(ds); };
    MT_Scripts->OnNewRecord = [this](db::TDataSet* ds) { MT_ScriptsNewRecord(ds); };
    MT_Scripts->AfterPost = [this](db::TDataSet* ds) { MT_ScriptsAfterPost(ds); };
}

TDM_Pref::~TDM_Pref()
{
    delete SyntKeyMapping1;
    if (DM_Pref == this) DM_Pref = nullptr;
}

void TDM_Pref::FillDefaults()
{
    // Sorted tables re-sort after every posted row: each table's rows replace its old ones in
    // one bulk append, sorted once at its end.
    auto fill = [](db::TMemTableEh* t, const auto& append) {
        t->ReplaceRecords([t, &append] { append(t); });
        t->First();
    };
    fill(MT_FilesExtAndPaths, [](db::TMemTableEh* t) {
        for (const TFileKindRow& r : kFileKinds)
            t->AppendRecord({r.Id, QString::fromLatin1(r.Name), QString::fromLatin1(r.Ext), QVariant()});
    });
    fill(MT_ForGridDemo, [](db::TMemTableEh* t) {
        t->AppendRecord({7369, QStringLiteral("SMITH")});
        t->AppendRecord({7499, QStringLiteral("ALLEN")});
    });
    for (db::TMemTableEh* hotKeys : {MT_HotKeys2, MT_HotKeys})
        fill(hotKeys, [](db::TMemTableEh* t) {
            for (const THotKeyRow& r : kHotKeys)
                t->AppendRecord({r.Id, r.Npp, QString::fromLatin1(r.Name), NullIfZero(r.Keys),
                                 *r.Visible ? QVariant(QString::fromLatin1(r.Visible)) : QVariant(), QVariant()});
        });

    // The working folder table starts empty; a load merges the defaults into it.
    const auto afterPost = std::exchange(MT_Objects->AfterPost, nullptr);
    const auto afterScroll = std::exchange(MT_Objects->AfterScroll, nullptr);
    MT_Objects->EmptyTable();
    MT_Objects->AfterPost = afterPost;
    MT_Objects->AfterScroll = afterScroll;
    fill(MT_Objects2, [](db::TMemTableEh* t) {
        for (const TObjectRow& r : kObjects)
            t->AppendRecord({r.Id, QString::fromLatin1(r.Name),
                             QString::fromLatin1(r.OriginalName ? r.OriginalName : r.Name), true, r.Npp,
                             r.ImgInd, QVariant()});
    });
}

int TDM_Pref::GetExtensionID(const QString& AFileName)
{
    const int dot = AFileName.lastIndexOf(u'.');
    // A point inside a folder name is no extension.
    const int sep = std::max(AFileName.lastIndexOf(u'/'), AFileName.lastIndexOf(u'\\'));
    const QString ext = dot > sep ? AFileName.mid(dot + 1).toLower() : QString();
    if (!ext.isEmpty()) {
        const db::TBookmark bm = MT_FilesExtAndPaths->GetBookmark();
        MT_FilesExtAndPaths->DisableControls();
        int id = 0;
        for (MT_FilesExtAndPaths->First(); !MT_FilesExtAndPaths->Eof(); MT_FilesExtAndPaths->Next())
            if (MT_FilesExtAndPaths->FieldByName(QStringLiteral("Ext"))->AsString().compare(ext, Qt::CaseInsensitive) == 0) {
                id = MT_FilesExtAndPaths->FieldByName(QStringLiteral("ID"))->AsInteger();
                break;
            }
        if (MT_FilesExtAndPaths->BookmarkValid(bm)) MT_FilesExtAndPaths->GotoBookmark(bm);
        MT_FilesExtAndPaths->EnableControls();
        if (id != 0) return id;
    }
    return ext == QLatin1String("dbf") ? 99 : 1;
}

void TDM_Pref::MT_ObjectsAfterPost(db::TDataSet*)
{
    mt_objects_changes = true;
}

void TDM_Pref::MT_ObjectsAfterScroll(db::TDataSet* DataSet)
{
    if (OnObjectsIconShown) OnObjectsIconShown(DataSet->FieldByName(QStringLiteral("ImgInd"))->AsInteger());
}

void TDM_Pref::MT_ScriptsNewRecord(db::TDataSet* DataSet)
{
    DataSet->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("New script"));
    DataSet->FieldByName(QStringLiteral("Npp"))->SetAsInteger(0);
    DataSet->FieldByName(QStringLiteral("Visible"))->SetAsBoolean(true);
    DataSet->FieldByName(QStringLiteral("Script"))->SetAsString(QStringLiteral("select * from "));
}

void TDM_Pref::MT_ScriptsAfterPost(db::TDataSet* DataSet)
{
    db::TField* id = DataSet->FieldByName(QStringLiteral("ID"));
    if (!id->IsNull()) return;
    int maxId = 0;
    {
        const db::TBookmark bm = DataSet->GetBookmark();
        DataSet->DisableControls();
        // The scan must not fire this handler's own table events as moves the user made.
        const auto afterScroll = std::exchange(DataSet->AfterScroll, nullptr);
        for (DataSet->First(); !DataSet->Eof(); DataSet->Next())
            if (!id->IsNull()) maxId = std::max(maxId, id->AsInteger());
        DataSet->GotoBookmark(bm);
        DataSet->AfterScroll = afterScroll;
        DataSet->EnableControls();
    }
    DataSet->Edit();
    id->SetAsInteger(maxId + 1);
    DataSet->Post();
}

QStringList TDM_Pref::ParamCompletionNameParts(const QString& FuncName)
{
    QStringList parts;
    QString part;
    bool quoted = false;
    for (const QChar c : FuncName) {
        if (c == u'"') quoted = !quoted;
        if (c == u'.' && !quoted) {
            parts << part;
            part.clear();
        } else {
            part += c;
        }
    }
    parts << part;
    for (QString& p : parts) p = UFunc::DeleteKavichki(UFunc::AnsiUpperCaseForObjNameIgnoreCase(p));
    return parts;
}

void TDM_Pref::ParamCompletion1GetParams(editor::TParamCompletion* Sender, const QString& FuncName, int)
{
    const QStringList parts = ParamCompletionNameParts(FuncName);
    QStringList lines;
    editor::TSyntaxMemo* memo = Sender->Editor;
    if (parts.size() == 1) {
        UCheckParamCompletionFunctions::CheckInOracleFunctions(parts[0], lines);
        if (lines.isEmpty()) UCheckParamCompletionFunctions::CheckInCurrentFunc(memo, parts[0], lines);
        if (lines.isEmpty()) UCheckParamCompletionFunctions::CheckInFuncProcAndPackages(memo, parts, lines);
    } else if (parts.size() <= 3) {
        UCheckParamCompletionFunctions::CheckInFuncProcAndPackages(memo, parts, lines);
    }
    Sender->Variants = lines;
}

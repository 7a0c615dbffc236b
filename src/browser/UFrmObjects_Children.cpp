// What an object node holds when it is expanded: the fixed sub-folders of its kind (a database
// link: the root folders read through it), and the loaders that fill those sub-folders from the
// dictionary. A sub-folder reads its object's owner and name from its parent node, so it works
// wherever the object stands (root folder, user node, database link).

#include <QHash>

#include "browser/UFrmObjects.h"
#include "browser/UFrmObjects_Rows.h"
#include "core/UDM_Pref.h"
#include "core/UFunc_SqlText.h"
#include "platform/data/MemTableEh.h"

using namespace UFrmObjectsRows;

namespace {

// One fixed sub-folder of an object node. The caption points to a string literal, so copying the
// struct copies no text; the kind is what the new node gets and what later selects its loader.
struct TSubFolder {
    const char* Caption;
    TObjectTypeIg Kind;
};

// The sub-folders by object kind, built on the first call and unchanged afterwards. The reference
// stays valid for the life of the program, so iterators taken through separate calls belong to the
// same table and may be compared. The order within a list is the order in which the sub-folders
// are added to the tree.
const QHash<int, std::vector<TSubFolder>>& SubFolders()
{
    static const QHash<int, std::vector<TSubFolder>> folders = [] {
        // Entries shared by several kinds are named once here, so that their caption and kind stay
        // the same wherever they appear.
        const TSubFolder synonyms{"Synonyms", igSynonymsForObject}, references{"References", igReferences},
            referencedBy{"Referenced by", igReferencedBy}, users{"Granted to users", igGrantedToUsers},
            roles{"Granted to roles", igGrantedToRoles};
        QHash<int, std::vector<TSubFolder>> f;
        f.insert(igTable, {{"Columns", igColumns},
                           {"Primary key", igPrimaryKeyForObject},
                           {"Unique key", igUniqueKeysForObject},
                           {"Foreign key", igForeignKeysForObject},
                           {"Check constraints", igChecksForObject},
                           {"Indexes", igIndexesForObject},
                           {"Triggers", igTriggersForObject},
                           synonyms,
                           {"Foreign key references", igForeignKeyReferences},
                           referencedBy,
                           users,
                           roles});
        f.insert(igView, {{"Columns", igColumns}, synonyms, {"Triggers", igTriggersForObject}, references, referencedBy, users,
                          roles});
        // Head and Body are special: Load_ObjectChildrens gives them the package's own data, while
        // other sub-folders get none and read their object from the parent node.
        f.insert(igPackage, {{"Head", igPackage_Header}, {"Body", igPackage_Body}, synonyms, references, referencedBy});
        f.insert(igSequence, {synonyms, referencedBy, users, roles});
        f.insert(igFunction, {synonyms, references, referencedBy, users, roles});
        f.insert(igProcedure, {synonyms, references, referencedBy, users, roles});
        f.insert(igTrigger, {references});
        f.insert(igType, {references, referencedBy, synonyms, users, roles});
        f.insert(igType_Body, {references});
        // These three are served by Load_ObjectsForTablespace, which must know each kind listed
        // here: a kind it does not test for is read as tables.
        f.insert(igTablespace, {{"Tables", igTablesForTablespace},
                                {"Indexes", igIndexesForTablespace},
                                {"Clusters", igClustersForTablespace}});
        f.insert(igDirectory, {users, roles});
        return f;
    }();
    return folders;
}

// The object a sub-folder belongs to: its parent node.
const TtnData& ObjectOf(const TObjNode* Node) { return Node->Parent ? Node->Parent->Data : Node->Data; }

// The scratch query on a named text with the object's owner and name as :o and :n and the
// sub-folder's link as the macro DBLink.
dac::TOraQuery* OpenForObject(const char* name, const TObjNode* Node, const QString& t = QString())
{
    const TtnData& object = ObjectOf(Node);
    // This one query object serves the loaders of this file, so a result must be read to its end
    // before another loader is called; opening the next text closes the previous result.
    dac::TOraQuery* q = DM->OraQuery1;
    q->Close();
    q->SetSQL(DM->TS->GetMinSQL(QString::fromLatin1(name)));
    // The link is part of the SQL text and cannot be a bind variable, hence a macro, which has to
    // be set before the query opens. Its value already carries the at sign, as
    // Load_DBLinkChildrens builds it.
    q->MacroByName(QStringLiteral("DBLink"))->SetValue(Node->Data.ObjectDBLink);
    q->ParamByName(QStringLiteral("o"))->SetAsString(object.ObjectOwner);
    q->ParamByName(QStringLiteral("n"))->SetAsString(object.ObjectName);
    // Tests for null and not for empty: the default argument is a null string, and texts without a
    // :t parameter must not be asked for one. An empty but non-null string would still be bound.
    if (!t.isNull()) q->ParamByName(QStringLiteral("t"))->SetAsString(t);
    q->Open();
    return q;
}

} // namespace

// A database link has no entry in the table, because its folders come from the visible rows of the
// folder table; it is therefore tested by itself.
bool TFrmObjects::HasObjectChildren(TObjectTypeIg Kind) { return Kind == igDatabase_Link || SubFolders().contains(Kind); }

// Runs no query: it only adds the folder nodes, and each reads the dictionary through its own
// loader later. A kind without an entry gets no children.
void TFrmObjects::Load_ObjectChildrens(TObjNode* Node)
{
    const auto found = SubFolders().constFind(Node->Data.ObjectType);
    if (found == SubFolders().constEnd()) return;
    for (const TSubFolder& f : *found) {
        const QString caption = QString::fromLatin1(f.Caption);
        if (f.Kind == igPackage_Header || f.Kind == igPackage_Body) {
            // The head and the body are the package itself, as objects of their own kinds.
            TtnData copy;
            // The copy brings the owner, name and link along, so the new node can stand as an
            // object itself. The refreshed flag describes the package node and not the new one, so
            // it is cleared.
            copy.Assign(Node->Data);
            copy.bRefreshed = false;
            AddTreeItem(caption, f.Kind, Node, &copy, osigNormal);
        } else {
            AddTreeItem(caption, f.Kind, Node, nullptr, osigNormal);
        }
    }
}

// Walks the shared folder table, which moves its current row. Bound controls are switched off
// meanwhile, and afterwards the table stands on its first row, not on the row where it was before.
void TFrmObjects::Load_DBLinkChildrens(TObjNode* Node)
{
    if (!DM_Pref) return;
    db::TMemTableEh* t = DM_Pref->MT_Objects;
    t->DisableControls();
    TtnData data;
    // The link is stored ready to be appended to a table name in SQL: a link named SALES gives
    // "@SALES". The same data object serves all the rows, so the link reaches each folder added
    // below.
    data.ObjectDBLink = QLatin1Char('@') + Node->Data.ObjectName;
    try {
        for (t->First(); !t->Eof(); t->Next()) {
            if (!t->FieldByName(QStringLiteral("Visible"))->AsBoolean()) continue;
            const int id = t->FieldByName(QStringLiteral("ID"))->AsInteger();
            TObjectTypeIg kind;
            // An ID of zero or less marks a user-defined folder, and the ID goes along in its
            // data. Other rows take their kind from OriginalName, while the caption comes from
            // Name. Since the data object is reused, the ID must be reset: after a row with ID -3,
            // a row with ID 5 would otherwise still carry -3.
            if (id <= 0) {
                kind = igUserDefined;
                data.IDUserDefined = id;
            } else {
                kind = UObjectTypes::GetObjectTypeFromText(t->FieldByName(QStringLiteral("OriginalName"))->AsString());
                data.IDUserDefined = 0;
            }
            // Folders that are no part of the remote schema, or whose queries take no link (they
            // would show local rows under the link's name).
            switch (kind) {
            case igDBMS_Scheduler: case igRecent_Objects: case igRecycle_Bin: case igRoles: case igTablespaces:
            case igDBMS_Jobs:
                // Inside the switch this continues the for loop, so the table still moves on to
                // its next row and no folder is added.
                continue;
            default:
                break;
            }
            AddTreeItem(t->FieldByName(QStringLiteral("Name"))->AsString(), kind, Node, &data, osigNormal,
                        t->FieldByName(QStringLiteral("ImgInd"))->AsInteger());
        }
    } catch (...) {
        // The same restoring as on the normal way out. Without it an error in the middle of the
        // walk would leave the controls switched off; the error itself goes on to the caller.
        t->First();
        t->EnableControls();
        throw;
    }
    t->First();
    t->EnableControls();
}

void TFrmObjects::Load_ColumnsForObject(TObjNode* Node)
{
    // Without a connection the loader returns before touching the query and adds nothing; the
    // other dictionary loaders here begin the same way.
    if (!MainConnected()) return;
    // Made before the query opens, so that it is also destroyed when opening or reading throws.
    TCloseQueries closing;
    dac::TOraQuery* q = OpenForObject("GetColumnsForObject", Node);
    const TtnData& object = ObjectOf(Node);
    TtnData data;
    data.ObjectOwner = object.ObjectOwner;
    // The column's table travels with the node as "owner.name", for example "SCOTT.EMP", because
    // the object name of the node is the column itself.
    data.ObjectDopInf = object.ObjectOwner + QLatin1Char('.') + object.ObjectName;
    const int picture = UObjectTypes::GetObjectDefImageIndex(igColumn, osigNormal);
    // Columns: name, type, precision, scale, length, declared length, char used, char length.
    TRows rows(q, 8);
    const QString blanks = QStringLiteral("   ");
    while (rows.Next()) {
        data.ObjectName = rows.Text(0);
        // The arguments do not follow the column order: the declared length (5) is passed before
        // the length (4).
        const QString label = UFunc::GetFieldTypeLabel(rows.Text(1), rows.Text(2), rows.Text(3), rows.Text(5), rows.Text(4),
                                                       rows.Text(6), rows.Text(7));
        // Only the caption carries the type, in lower case: column ID with the label NUMBER(10) is
        // shown as "ID   number(10)", while the node's object name stays "ID".
        AddTreeItem(data.ObjectName + blanks + label.toLower(), igColumn, Node, &data, osigNormal, picture);
    }
}

// The letter in KeysType is bound as :t and picks the constraints by type. The rows bring only a
// name and a status, so the owner is taken from the table the folder belongs to.
void TFrmObjects::Load_KeysForObject(TObjNode* Node, const QString& KeysType)
{
    if (!MainConnected()) return;
    TCloseQueries closing;
    dac::TOraQuery* q = OpenForObject("KeysForObject", Node, KeysType);
    const TtnData& object = ObjectOf(Node);
    TtnData data;
    data.ObjectOwner = object.ObjectOwner;
    data.ObjectParent = object.ObjectOwner + QLatin1Char('.') + object.ObjectName;
    // The type letter and the bare table name: the primary key of SCOTT.EMP gets "P_EMP" here and
    // "SCOTT.EMP" as its parent. Load_ForeignKeyReferences builds the same form with a fixed "R_".
    data.ObjectDopInf = KeysType + QLatin1Char('_') + object.ObjectName;
    TPictures pictures(igConstraint);
    TRows rows(q, 2);
    while (rows.Next()) {
        data.ObjectName = rows.Text(0);
        // Drawn disabled as the Constraints folder draws it.
        const TObjectStateIg state = rows.Is(1, QLatin1StringView("DISABLED")) ? osigDisable : osigNormal;
        AddTreeItem(data.ObjectName, igConstraint, Node, &data, state, pictures(state));
    }
}

// The owner is read from each row and not taken from the table, since an index may belong to
// another schema than its table. The table is kept as "owner.name" in the additional information.
void TFrmObjects::Load_IndexesForObject(TObjNode* Node)
{
    if (!MainConnected()) return;
    TCloseQueries closing;
    dac::TOraQuery* q = OpenForObject("IndexesForObject", Node);
    const TtnData& object = ObjectOf(Node);
    TtnData data;
    data.ObjectDopInf = object.ObjectOwner + QLatin1Char('.') + object.ObjectName;
    const int picture = UObjectTypes::GetObjectDefImageIndex(igIndex, osigNormal);
    TRows rows(q, 2);
    while (rows.Next()) {
        rows.Shared(0, data.ObjectOwner);
        data.ObjectName = rows.Text(1);
        AddTreeItem(GePVirtualNodeObjName(data.ObjectOwner, data.ObjectName), igIndex, Node, &data, osigNormal, picture);
    }
}

void TFrmObjects::Load_TriggersForObject(TObjNode* Node)
{
    if (!MainConnected()) return;
    TCloseQueries closing;
    dac::TOraQuery* q = OpenForObject("GetTriggersForObject", Node);
    TtnData data;
    TPictures pictures(igTrigger);
    TRows rows(q, 4);
    while (rows.Next()) {
        rows.Shared(0, data.ObjectOwner);
        data.ObjectName = rows.Text(1);
        // Validity and enabling are separate columns and are merged into one state. Validity has
        // to come first, because the next line reads it: INVALID with DISABLED gives
        // osigDisableAndInvalid, DISABLED alone gives osigDisable, and INVALID alone stays
        // osigInvalid.
        TObjectStateIg state = rows.Is(3, QLatin1StringView("INVALID")) ? osigInvalid : osigNormal;
        if (rows.Is(2, QLatin1StringView("DISABLED"))) state = state == osigInvalid ? osigDisableAndInvalid : osigDisable;
        AddTreeItem(GePVirtualNodeObjName(data.ObjectOwner, data.ObjectName), igTrigger, Node, &data, state, pictures(state));
    }
}

// Owner and name in the new nodes are those of the synonym, not of the object it stands for; that
// object is the parent of this folder.
void TFrmObjects::Load_SynonymsForObject(TObjNode* Node)
{
    if (!MainConnected()) return;
    TCloseQueries closing;
    dac::TOraQuery* q = OpenForObject("GetSynonymsForObject", Node);
    TtnData data;
    const int picture = UObjectTypes::GetObjectDefImageIndex(igSynonym, osigNormal);
    TRows rows(q, 2);
    while (rows.Next()) {
        rows.Shared(0, data.ObjectOwner);
        data.ObjectName = rows.Text(1);
        AddTreeItem(GePVirtualNodeObjName(data.ObjectOwner, data.ObjectName), igSynonym, Node, &data, osigNormal, picture);
    }
}

void TFrmObjects::Load_GrantedToUsersRolesForObject(TObjNode* Node, const QString& GrantedTo)
{
    if (!MainConnected()) return;
    TCloseQueries closing;
    // Any text other than "GrantedToRoles" reads the grants to users. The grant nodes carry just
    // the grantee's name, with no owner.
    dac::TOraQuery* q = OpenForObject(GrantedTo == QLatin1String("GrantedToRoles") ? "GrantedToRoles" : "GrantedToUsers", Node);
    AddNameRows(q, igGrant, Node);
}

// Lists the foreign keys that point at this table. Each row gives the owner, the constraint, the
// table holding it and the status.
void TFrmObjects::Load_ForeignKeyReferences(TObjNode* Node)
{
    if (!MainConnected()) return;
    TCloseQueries closing;
    dac::TOraQuery* q = OpenForObject("ForeignKeyReferences", Node);
    const bool withOwner = DM->User != CurrentUser;
    TtnData data;
    TPictures pictures(igConstraint);
    TRows rows(q, 4);
    while (rows.Next()) {
        rows.Shared(0, data.ObjectOwner);
        data.ObjectName = rows.Text(1);
        // The bare table name, without its owner, unlike in Load_KeysForObject, where the parent
        // is "owner.table". Code that reads the parent of a constraint node meets both forms.
        data.ObjectParent = rows.Text(2);
        data.ObjectDopInf = QStringLiteral("R_") + data.ObjectParent;
        const QString key = withOwner ? data.ObjectOwner + QLatin1Char('.') + data.ObjectName : data.ObjectName;
        const TObjectStateIg state = rows.Is(3, QLatin1StringView("DISABLED")) ? osigDisable : osigNormal;
        // For a key FK_DEPT on table EMP the caption is "[FK_DEPT] - EMP", or "[SCOTT.FK_DEPT] -
        // EMP" when the browser shows another owner than the logged-on user.
        AddTreeItem(QLatin1Char('[') + key + QStringLiteral("] - ") + data.ObjectParent, igConstraint, Node, &data, state,
                    pictures(state));
    }
}

// The rows of References and Referenced by: owner, name, kind text, status.
void TFrmObjects::AddDependencyRows(TObjNode* Node, dac::TOraQuery* q, const TtnData* Skip)
{
    // Decided once for the whole list, by the owner the browser shows and not by the owner of each
    // row. The row's owner is in the node's data either way.
    const bool withOwner = DM->User != CurrentUser;
    TtnData data;
    TRows rows(q, 4);
    QString kindText;
    while (rows.Next()) {
        rows.Shared(0, data.ObjectOwner);
        data.ObjectName = rows.Text(1);
        rows.Shared(2, kindText);
        // All three parts must match for a row to be left out: for package SCOTT.PAY the row of
        // its head is skipped, while another kind of the same name stays. The kind text is
        // computed only once owner and name agree.
        if (Skip && data.ObjectOwner == Skip->ObjectOwner && data.ObjectName == Skip->ObjectName &&
            kindText == UObjectTypes::GetObjectTypeAsTextUpper(Skip->ObjectType))
            continue;
        const TObjectTypeIg kind = UObjectTypes::GetObjectTypeFromText(kindText);
        // Any status other than "VALID" counts as invalid, an empty one included. No picture is
        // passed, since the kind can change from row to row; AddTreeItem gets its default of -1.
        const TObjectStateIg state = rows.Is(3, QLatin1StringView("VALID")) ? osigNormal : osigInvalid;
        AddTreeItem(withOwner ? data.ObjectOwner + QLatin1Char('.') + data.ObjectName : data.ObjectName, kind, Node, &data,
                    state);
    }
}

void TFrmObjects::Load_References(TObjNode* Node)
{
    if (!MainConnected()) return;
    const TtnData& object = ObjectOf(Node);
    // Here t is a macro holding a list of quoted kinds, which a single bind parameter cannot
    // carry; that is why OpenForObject is not used. A package gives 'PACKAGE','PACKAGE BODY',
    // other kinds give one entry.
    QString kinds = Quoted(UObjectTypes::GetObjectTypeAsTextUpper(object.ObjectType));
    // A package lists what its head and its body read, together.
    if (object.ObjectType == igPackage) kinds += QStringLiteral(",'PACKAGE BODY'");
    TCloseQueries closing;
    dac::TOraQuery* q = DM->OraQuery1;
    q->Close();
    q->SetSQL(DM->TS->GetMinSQL(QStringLiteral("GetReferences")));
    q->MacroByName(QStringLiteral("t"))->SetValue(kinds);
    q->MacroByName(QStringLiteral("DBLink"))->SetValue(Node->Data.ObjectDBLink);
    q->ParamByName(QStringLiteral("o"))->SetAsString(object.ObjectOwner);
    q->ParamByName(QStringLiteral("n"))->SetAsString(object.ObjectName);
    q->Open();
    // The body's reading of its own head is no reference of the package.
    AddDependencyRows(Node, q, &object);
}

void TFrmObjects::Load_ReferencedBy(TObjNode* Node)
{
    if (!MainConnected()) return;
    TCloseQueries closing;
    // Unlike in Load_References, the kind is one bound value, and no row is skipped: a package's
    // own body is listed when the query returns it.
    dac::TOraQuery* q = OpenForObject("ReferencedBy", Node, UObjectTypes::GetObjectTypeAsTextUpper(ObjectOf(Node).ObjectType));
    AddDependencyRows(Node, q, nullptr);
}

void TFrmObjects::Load_ObjectsForTablespace(TObjNode* Node, TObjectTypeIg igObjType)
{
    if (!MainConnected()) return;
    // The query text and the kind of the new nodes must be changed together; tables are the
    // default for any kind not tested below.
    const char* text = "TablesForTablespace";
    TObjectTypeIg kind = igTable;
    if (igObjType == igIndexesForTablespace) {
        text = "IndexesForTablespace";
        kind = igIndex;
    } else if (igObjType == igClustersForTablespace) {
        text = "ClustersForTablespace";
        kind = igCluster;
    }
    TCloseQueries closing;
    dac::TOraQuery* q = DM->OraQuery1;
    q->Close();
    q->SetSQL(DM->TS->GetMinSQL(QString::fromLatin1(text)));
    q->MacroByName(QStringLiteral("DBLink"))->SetValue(Node->Data.ObjectDBLink);
    // A tablespace has no owner, so only the name is bound; OpenForObject would also ask for :o.
    // The owners shown come from the rows.
    q->ParamByName(QStringLiteral("n"))->SetAsString(ObjectOf(Node).ObjectName);
    q->Open();
    TtnData data;
    const int picture = UObjectTypes::GetObjectDefImageIndex(kind, osigNormal);
    TRows rows(q, 2);
    while (rows.Next()) {
        rows.Shared(0, data.ObjectOwner);
        data.ObjectName = rows.Text(1);
        AddTreeItem(GePVirtualNodeObjName(data.ObjectOwner, data.ObjectName), kind, Node, &data, osigNormal, picture);
    }
}

// Expects the query to be open already and reads it to its end. The nodes get a name but no owner,
// so this suits only kinds that are identified by name alone.
void TFrmObjects::AddNameRows(dac::TOraQuery* q, TObjectTypeIg Kind, TObjNode* Node)
{
    TtnData data;
    const int picture = UObjectTypes::GetObjectDefImageIndex(Kind, osigNormal);
    TRows rows(q, 1);
    while (rows.Next()) {
        data.ObjectName = rows.Text(0);
        AddTreeItem(data.ObjectName, Kind, Node, &data, osigNormal, picture);
    }
}

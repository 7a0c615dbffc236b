/*
 * Translates the program's object kinds to and from words, and maps numeric codes to kinds and
 * kinds to icon indexes. Most of the work is a front-to-back search of a constant table; an input
 * that the table lacks comes back as igUnknown, or as -1 for an icon. The tables never change, so
 * the functions depend on no earlier call. Texts and words are kept apart: GetObjectTypeAsText has
 * its own switch and GetObjectTypeFromText its own word list, so a new kind has to be entered
 * separately in each place that should know it.
 */
#include "core/UObjectTypes.h"

#include <QHash>

#include "core/UFunc_Strings.h"

namespace UObjectTypes {

namespace {

// Oracle's own object-type words, shared by several texts below.
const QString sTABLE = QStringLiteral("TABLE");
// These shared words are upper case, while the texts spelled out inside GetObjectTypeAsText are
// lower case. The raw text of a kind therefore has no uniform case, and code that compares or
// displays it should go through one of the functions that fix the case.
const QString sVIEW = QStringLiteral("VIEW");
const QString sMATERIALIZED_VIEW = QStringLiteral("MATERIALIZED VIEW");
const QString sPACKAGE = QStringLiteral("PACKAGE");
const QString sPACKAGE_BODY = QStringLiteral("PACKAGE BODY");
const QString sFUNCTION = QStringLiteral("FUNCTION");
const QString sPROCEDURE = QStringLiteral("PROCEDURE");
const QString sTRIGGER = QStringLiteral("TRIGGER");
const QString sSEQUENCE = QStringLiteral("SEQUENCE");
const QString sSYNONYM = QStringLiteral("SYNONYM");
const QString sLIBRARY = QStringLiteral("LIBRARY");
const QString sQUEUE = QStringLiteral("QUEUE");
const QString sTYPE = QStringLiteral("TYPE");
const QString sTYPE_BODY = QStringLiteral("TYPE BODY");
const QString sJAVA_SOURCE = QStringLiteral("JAVA SOURCE");

// Word has to be upper case, because GetObjectTypeFromText upper-cases its input and then looks
// for an exact match. An entry with a lower-case letter would never be found.
struct TWordKind { const char* Word; TObjectTypeIg Kind; };

// Words in the order they are compared; the first equal word wins.
const TWordKind kWords[] = {
    {"UNKNOWN", igUnknown}, {"CLUSTERS", igClusters}, {"CLUSTER", igCluster},
    {"CONSTRAINTS", igConstraints}, {"CONSTRAINT", igConstraint}, {"COLUMN", igColumn},
    {"COLUMN COMMENT", igColumnComment}, {"CHAINS", igChains}, {"CHAIN", igChain},
    {"DATABASE LINKS", igDatabase_Links}, {"DBMS_SCHEDULER", igDBMS_Scheduler},
    {"DBMS_JOBS", igDBMS_Jobs}, {"DBMS_JOB", igDBMS_Job}, {"DIRECTORIES", igDirectories},
    {"DIRECTORY", igDirectory}, {"FUNCTIONS", igFunctions}, {"FUNCTION", igFunction},
    {"INDEXES", igIndexes}, {"INDEX", igIndex}, {"JAVA CLASSES", igJava_Classes},
    {"JAVA CLASS", igJava_Class}, {"JAVA SOURCES", igJava_Sources},
    {"JAVA SOURCE", igJava_Source}, {"JOB CLASSES", igJob_Classes}, {"JOB CLASS", igJob_Class},
    {"JOBS", igJobs}, {"JOB", igJob}, {"LIBRARIES", igLibraries}, {"LIBRARY", igLibrary},
    {"MATERIALIZED VIEWS", igMaterialized_Views}, {"MATERIALIZED VIEW", igMaterialized_View},
    {"MATERIALIZED VIEW LOGS", igMaterialized_Views_Logs},
    {"MATERIALIZED VIEW LOG", igMaterialized_View_Log}, {"PACKAGES", igPackages},
    {"PACKAGE", igPackage}, {"PACKAGES HEADERS", igPackages_Headers},
    {"PACKAGE HEADER", igPackage_Header}, {"PACKAGES BODIES", igPackages_Bodies},
    {"PACKAGE BODY", igPackage_Body}, {"PROCEDURES", igProcedures}, {"PROCEDURE", igProcedure},
    {"PROFILES", igProfiles}, {"PROFILE", igProfile}, {"PROGRAMS", igPrograms},
    {"PROGRAM", igProgram}, {"QUEUE TABLES", igQueue_Tables}, {"QUEUE TABLE", igQueue_Table},
    {"QUEUES", igQueues}, {"QUEUE", igQueue}, {"RECENT OBJECTS", igRecent_Objects},
    {"RECYCLE BIN", igRecycle_Bin}, {"ROLES", igRoles}, {"ROLE", igRole},
    {"SCHEDULES", igSchedules}, {"SCHEDULE", igSchedule}, {"SEQUENCES", igSequences},
    {"SEQUENCE", igSequence}, {"SYNONYMS", igSynonyms}, {"SYNONYM", igSynonym},
    {"TABLES", igTables}, {"TABLE", igTable}, {"TABLE COMMENT", igTableComment},
    {"TABLESPACES", igTablespaces}, {"TABLESPACE", igTablespace}, {"TRIGGERS", igTriggers},
    {"TRIGGER", igTrigger}, {"TYPE BODIES", igType_Bodies}, {"TYPE BODY", igType_Body},
    {"TYPES", igTypes}, {"TYPE", igType}, {"USERS", igUsers}, {"USER", igUser},
    {"VIEWS", igViews}, {"VIEW", igView}, {"WINDOWS", igWindows}, {"WINDOW", igWindow},
    {"WINDOWS GROUPS", igWindows_Groups}, {"WINDOWS GROUP", igWindows_Group},
};

// Code has a meaning only together with its table: 1 stands for igIndex in kObjectCodes but for
// igTable in kCreateCodes.
struct TCodeKind { int Code; TObjectTypeIg Kind; };
// A one-way mapping searched by From. A second entry with the same From would never be reached,
// because the search stops at the first match.
struct TKindKind { TObjectTypeIg From; TObjectTypeIg To; };
// Image is a position in the object image list, so reordering that list means changing these
// numbers as well.
struct TKindImage { TObjectTypeIg Kind; int Image; };
// State and Kind form the key together. A kind has one entry for each state that has its own
// image, as igTrigger does with 62 for invalid, 64 for disabled and 63 for both.
struct TStateImage { TObjectStateIg State; TObjectTypeIg Kind; int Image; };

// Oracle object numbers, then the codes of the name resolution block.
const TCodeKind kObjectCodes[] = {
    {1, igIndex}, {2, igTable}, {4, igView}, {5, igSynonym}, {6, igSequence}, {7, igProcedure},
    {8, igFunction}, {9, igPackage}, {12, igTrigger}, {13, igType}, {28, igJava_Source},
    {29, igJava_Class}, {92, igSynonym2}, {93, igMaterialized_View}, {94, igIndex},
    {95, igConstraint}, {96, igRole}, {97, igPackageProcFunc}, {98, igPackageProcFuncResultTable},
    {99, igUser},
};

// Statement codes that the server reports for executed DDL.
const TCodeKind kCreateCodes[] = {
    {1, igTable}, {10, igView}, {12, igRole}, {13, igSequence}, {17, igSchema}, {19, igUser},
    {20, igIndex}, {24, igProcedure}, {30, igSynonym}, {42, igExternal_Database}, {44, igDatabase},
    {46, igRollback_Segment}, {49, igTablespace}, {56, igSavePoint}, {59, igTrigger},
    {65, igProfile}, {71, igSnapshot_Log}, {74, igMaterialized_View}, {77, igType},
    {81, igType_Body}, {91, igFunction}, {94, igPackage}, {97, igPackage_Body},
    {157, igDirectory}, {159, igLibrary},
};
// The CREATE, ALTER, DROP and ANALYZE tables have no code in common, so a code found in one of
// them also settles which verb was executed. A table, for example, is 1 on CREATE, 26 on ALTER, 8
// on DROP and 62 on ANALYZE. Keep the codes disjoint when adding entries.
const TCodeKind kAlterCodes[] = {
    {14, igSequence}, {25, igProcedure}, {26, igTable}, {41, igIndex}, {47, igRollback_Segment},
    {50, igTablespace}, {53, igUser}, {60, igTrigger}, {67, igProfile}, {72, igSnapshot_Log},
    {75, igMaterialized_View}, {79, igRole}, {80, igType}, {82, igType_Body}, {88, igView},
    {92, igFunction}, {95, igPackage}, {98, igPackage_Body},
};
// The kinds covered differ from verb to verb: igCluster is known here and to ANALYZE but not to
// CREATE or ALTER, so a kind found for one verb may be igUnknown for another.
const TCodeKind kDropCodes[] = {
    {6, igRole}, {7, igView}, {8, igTable}, {11, igUser}, {16, igSequence}, {21, igIndex},
    {22, igCluster}, {31, igSynonym}, {43, igExternal_Database}, {48, igRollback_Segment},
    {51, igTablespace}, {61, igTrigger}, {66, igProfile}, {68, igProcedure}, {73, igSnapshot_Log},
    {76, igMaterialized_View}, {78, igType}, {83, igType_Body}, {84, igLibrary}, {93, igFunction},
    {96, igPackage}, {99, igPackage_Body}, {158, igDirectory},
};
// With just three kinds here, any other code given to the ANALYZE lookup ends as igUnknown.
const TCodeKind kAnalyzeCodes[] = {{62, igTable}, {63, igIndex}, {64, igCluster}};

// Object-browser folders and the kind of their items.
const TKindKind kFolderItems[] = {
    {igDatabase_Links, igDatabase_Link}, {igChains, igChain}, {igJobs, igJob},
    {igJob_Classes, igJob_Class}, {igPrograms, igProgram}, {igSchedules, igSchedule},
    {igWindows, igWindow}, {igWindows_Groups, igWindows_Group}, {igDBMS_Jobs, igDBMS_Job},
    {igDirectories, igDirectory}, {igFunctions, igFunction}, {igJava_Sources, igJava_Source},
    {igLibraries, igLibrary}, {igMaterialized_Views, igMaterialized_View}, {igPackages, igPackage},
    {igPackages_Headers, igPackage_Header}, {igPackages_Bodies, igPackage_Body},
    {igProcedures, igProcedure}, {igProfiles, igProfile}, {igQueue_Tables, igQueue_Table},
    {igQueues, igQueue}, {igRoles, igRole}, {igSequences, igSequence}, {igSynonyms, igSynonym},
    {igTables, igTable}, {igTriggers, igTrigger}, {igTypes, igType}, {igType_Bodies, igType_Body},
    {igUsers, igUser}, {igViews, igView},
};

// Kinds drawn with the folder image.
const TObjectTypeIg kFolderImageKinds[] = {
    igColumns, igClusters, igConstraints, igDatabase_Links, igDBMS_Scheduler, igChains, igJobs,
    igJob_Classes, igPrograms, igSchedules, igWindows, igWindows_Groups, igDBMS_Jobs, igDirectories,
    igFunctions, igIndexes, igIndexesForObject, igJava_Classes, igJava_Sources, igLibraries,
    igMaterialized_Views, igPackages, igPackages_Headers, igPackages_Bodies, igProcedures,
    igProfiles, igQueue_Tables, igQueues, igRecent_Objects, igRoles, igSequences, igSynonyms,
    igSynonymsForObject, igTables, igTablespaces, igTriggers, igTriggersForObject, igTypes,
    igType_Bodies, igUsers, igViews, igReferences, igForeignKeyReferences, igReferencedBy,
    igGrantedToUsers, igGrantedToRoles, igPrimaryKeyForObject, igUniqueKeysForObject,
    igForeignKeysForObject, igChecksForObject, igTablesForTablespace, igIndexesForTablespace,
    igClustersForTablespace,
};

// Images of items in the normal state.
const TKindImage kNormalImages[] = {
    {igColumn, 158}, {igColumnComment, 167}, {igCluster, 43}, {igConstraint, 44},
    {igDatabase_Link, 46}, {igChain, 151}, {igJob, 152}, {igJob_Class, 153}, {igProgram, 154},
    {igSchedule, 155}, {igWindow, 156}, {igWindows_Group, 157}, {igDBMS_Job, 150},
    {igDirectory, 47}, {igGrant, 21}, {igFunction, 5}, {igIndex, 3}, {igJava_Class, 146},
    {igJava_Source, 146}, {igLibrary, 49}, {igMaterialized_View, 50}, {igPackage, 6},
    {igPackage_Header, 7}, {igPackage_Body, 8}, {igProcedure, 51}, {igRecycle_Bin, 9},
    {igRecycle_Bin_Table, 78}, {igRole, 42}, {igSequence, 58}, {igSynonym, 52}, {igTable, 2},
    {igTableComment, 166}, {igIndOrgTable, 81}, {igPartitionedTable, 164},
    {igPartitionedIndOrgTable, 165}, {igTemporaryTable, 80}, {igExternalTable, 212},
    {igTablespace, 53}, {igTrigger, 4}, {igType, 54}, {igType_Body, 55}, {igUser, 56}, {igView, 57},
};

// Images of the other states; no fallback to the normal image.
const TStateImage kStateImages[] = {
    {osigInvalid, igFunction, 60}, {osigInvalid, igJava_Source, 147}, {osigInvalid, igLibrary, 149},
    {osigInvalid, igMaterialized_View, 148}, {osigInvalid, igPackage, 61},
    {osigInvalid, igPackage_Body, 65}, {osigInvalid, igProcedure, 59}, {osigInvalid, igSynonym, 69},
    {osigInvalid, igTrigger, 62}, {osigInvalid, igType, 67}, {osigInvalid, igType_Body, 68},
    {osigInvalid, igView, 70}, {osigDisable, igConstraint, 66}, {osigDisable, igJob, 214},
    {osigDisable, igTrigger, 64}, {osigDisableAndInvalid, igTrigger, 63}, {osigLocked, igUser, 71},
    {osigLockedAndExpired, igUser, 71}, {osigExpired, igUser, 206},
};

// Searches one code table from the front. The table is taken by reference to the array, so N is
// deduced from its length and the loop follows when entries are added; a plain pointer would not
// compile here. T can be any entry type with Code and Kind members.
template <typename T, size_t N>
TObjectTypeIg KindOfCode(const T (&table)[N], int code)
{
    // Within each table the codes are unique, so the order of the entries does not affect the
    // result. With a repeated code the earlier entry would win.
    for (const T& e : table)
        if (e.Code == code) return e.Kind;
    // Callers cannot tell an unlisted code from a listed one that maps to igUnknown, but no table
    // contains such an entry.
    return igUnknown;
}

} // namespace

// Returns the raw text, whose case depends on the kind: igTable gives TABLE while igIndex gives
// index. Several kinds share a text, so the text does not always lead back to the kind it came
// from; igPackage_Header without SPECA gives PACKAGE, which GetObjectTypeFromText turns into
// igPackage.
QString GetObjectTypeAsText(TObjectTypeIg kind, bool SPECA)
{
    // Upper case to match the shared words it is appended to, as in TABLE plus S giving TABLES.
    // Plurals that need more than an added S, such as libraries and indexes, are spelled out in
    // their own case.
    const QString S = QStringLiteral("S");
    // Starts with a blank because it is joined directly to the word. It stays lower case after an
    // upper-case word, so igPackage_Header with SPECA gives "PACKAGE specification" until a caller
    // changes the case.
    const QString specification = SPECA ? QStringLiteral(" specification") : QString();
    switch (kind) {
    case igUnknown: return QStringLiteral("unknown");
    case igColumn: return QStringLiteral("column");
    case igColumnComment: return QStringLiteral("column comment");
    case igClusters: return QStringLiteral("clusters");
    case igCluster: return QStringLiteral("cluster");
    case igConstraints: return QStringLiteral("constraints");
    case igConstraint: return QStringLiteral("constraint");
    case igDatabase: return QStringLiteral("database");
    case igDatabase_Links: return QStringLiteral("database links");
    case igDatabase_Link: return QStringLiteral("database link");
    case igDBMS_Scheduler: return QStringLiteral("dbms_scheduler");
    case igChains: return QStringLiteral("chains");
    case igChain: return QStringLiteral("chain");
    case igJobs: return QStringLiteral("jobs");
    case igJob: return QStringLiteral("job");
    case igJob_Classes: return QStringLiteral("job classes");
    case igJob_Class: return QStringLiteral("job class");
    case igPrograms: return QStringLiteral("programs");
    case igProgram: return QStringLiteral("program");
    case igSchedules: return QStringLiteral("schedules");
    case igSchedule: return QStringLiteral("schedule");
    case igWindows: return QStringLiteral("windows");
    case igWindow: return QStringLiteral("window");
    case igWindows_Groups: return QStringLiteral("windows groups");
    case igWindows_Group: return QStringLiteral("windows group");
    case igDBMS_Jobs: return QStringLiteral("dbms_jobs");
    case igDBMS_Job: return QStringLiteral("dbms_job");
    case igDirectories: return QStringLiteral("directories");
    case igDirectory: return QStringLiteral("directory");
    // Same text as igDatabase_Link, although the two remain different kinds; the statement code
    // tables use this one.
    case igExternal_Database: return QStringLiteral("database link");
    case igFunctions: return sFUNCTION + S;
    case igFunction: return sFUNCTION;
    case igIndexes: return QStringLiteral("indexes");
    case igIndex: return QStringLiteral("index");
    case igJava_Classes: return QStringLiteral("java classes");
    case igJava_Class: return QStringLiteral("java class");
    case igJava_Sources: return QStringLiteral("java sources");
    case igJava_Source: return sJAVA_SOURCE;
    case igLibraries: return QStringLiteral("libraries");
    case igLibrary: return sLIBRARY;
    case igMaterialized_Views: return sMATERIALIZED_VIEW + S;
    case igMaterialized_View: return sMATERIALIZED_VIEW;
    case igMaterialized_Views_Logs: return QStringLiteral("materialized views logs");
    case igMaterialized_View_Log: return QStringLiteral("materialized view log");
    case igPackages: return sPACKAGE + S;
    case igPackage: return sPACKAGE;
    case igPackages_Headers: return QStringLiteral("packages headers");
    case igPackage_Header: return sPACKAGE + specification;
    case igPackages_Bodies: return QStringLiteral("packages bodies");
    case igPackage_Body: return sPACKAGE_BODY;
    case igProcedures: return sPROCEDURE + S;
    case igProcedure: return sPROCEDURE;
    case igProfiles: return QStringLiteral("profiles");
    case igProfile: return QStringLiteral("profile");
    case igRollback_Segment: return QStringLiteral("rollback segment");
    case igQueue_Tables: return QStringLiteral("queue tables");
    case igQueue_Table: return QStringLiteral("queue table");
    case igQueues: return sQUEUE + S;
    case igQueue: return sQUEUE;
    case igRecent_Objects: return QStringLiteral("recent objects");
    case igRecycle_Bin: return QStringLiteral("recycle bin");
    // Reads like an ordinary table, so the text alone does not show that the object is in the
    // recycle bin.
    case igRecycle_Bin_Table: return QStringLiteral("table");
    case igRoles: return QStringLiteral("roles");
    case igRole: return QStringLiteral("role");
    case igSequences: return QStringLiteral("sequences");
    case igSequence: return sSEQUENCE;
    case igSynonyms: return sSYNONYM + S;
    case igSynonym: return sSYNONYM;
    case igSchema: return QStringLiteral("schema");
    case igSnapshot: return QStringLiteral("snapshot");
    case igSnapshot_Log: return QStringLiteral("snapshot log");
    case igTables: return sTABLE + S;
    case igTable: return sTABLE;
    case igTableComment: return QStringLiteral("table comment");
    case igTablespaces: return QStringLiteral("tablespaces");
    case igTablespace: return QStringLiteral("tablespace");
    case igTriggers: return QStringLiteral("triggers");
    case igTrigger: return sTRIGGER;
    case igTypes: return sTYPE + S;
    case igType: return sTYPE;
    case igType_Header: return sTYPE + specification;
    case igType_Bodies: return QStringLiteral("type bodies");
    case igType_Body: return sTYPE_BODY;
    case igUsers: return QStringLiteral("users");
    case igUser: return QStringLiteral("user");
    case igViews: return sVIEW + S;
    case igView: return sVIEW;
    case igCommit: return QStringLiteral("commit");
    case igRollback: return QStringLiteral("rollback");
    case igSavePoint: return QStringLiteral("savepoint");
    // Reached by kinds such as igCursor, igGrant, igSynonym2 and igTemporaryTable. Code that
    // builds a sentence from the result has to allow for an empty text, whereas igUnknown does
    // have one, "unknown".
    default: return QString();
    }
}

// Evens out the mixed case of the raw text. SPECA is fixed to false, so a specification kind reads
// the same as its package or type.
QString GetObjectTypeAsTextUpper(TObjectTypeIg kind)
{
    return GetObjectTypeAsText(kind, false).toUpper();
}

// The lower-case counterpart, used for window captions: igPackage_Body gives "package body".
QString GetObjectTypeAsTextLower(TObjectTypeIg kind)
{
    return GetObjectTypeAsText(kind, false).toLower();
}

// Matches the whole text and trims nothing: "Table" becomes TABLE and gives igTable, while the
// same word with a blank before it gives igUnknown. The hash is a local static, so it is built on
// the first call and only read afterwards.
TObjectTypeIg GetObjectTypeFromText(const QString& text)
{
    // Built once from the ordered list; the first word of equal text keeps its kind.
    static const QHash<QString, TObjectTypeIg> words = [] {
        QHash<QString, TObjectTypeIg> h;
        for (const TWordKind& w : kWords) {
            const QString word = QString::fromLatin1(w.Word);
            // QHash::insert replaces the value of a key that is already present, so without this
            // test the last of two equal words would win instead of the first.
            if (!h.contains(word)) h.insert(word, w.Kind);
        }
        return h;
    }();
    return words.value(text.toUpper(), igUnknown);
}

// Changes the case after the optional specification word has been added, so the whole phrase is
// treated as one text: "PACKAGE specification" becomes "Package specification".
QString GetObjectTypeAsTextInitCapsCase(TObjectTypeIg kind, bool SPECA)
{
    return UFunc::AnsiInitCapsCase(GetObjectTypeAsText(kind, SPECA));
}

// One table serves two sources of numbers, and some kinds can be reached from both: 1 and 94 each
// give igIndex. Code 97 gives igPackageProcFunc, and 3, which is not listed, gives igUnknown.
TObjectTypeIg GetTextObjectType(int code)
{
    return KindOfCode(kObjectCodes, code);
}

// Accepts CREATE codes only: 1 gives igTable, while 26, an ALTER code, gives igUnknown. A caller
// that does not know the verb can try the four functions in turn, because their tables do not
// overlap.
TObjectTypeIg GetIgObjectTypeFromSQLTypeForCreate(int code)
{
    return KindOfCode(kCreateCodes, code);
}

// For example, 26 gives igTable and 98 gives igPackage_Body.
TObjectTypeIg GetIgObjectTypeFromSQLTypeForAlter(int code)
{
    return KindOfCode(kAlterCodes, code);
}

// For example, 8 gives igTable here, although the same number is igFunction in GetTextObjectType.
// Statement codes and object numbers must not be mixed.
TObjectTypeIg GetIgObjectTypeFromSQLTypeForDrop(int code)
{
    return KindOfCode(kDropCodes, code);
}

TObjectTypeIg GetIgObjectTypeFromSQLTypeForAnalyze(int code)
{
    return KindOfCode(kAnalyzeCodes, code);
}

// Covers just the folders listed in kFolderItems. An item kind such as igTable, or a folder
// without an entry such as igIndexes or igTablespaces, gives igUnknown, so callers have to check
// the result before using it as a kind.
TObjectTypeIg GetIgObjectChildrens(TObjectTypeIg kind)
{
    for (const TKindKind& e : kFolderItems)
        if (e.From == kind) return e.To;
    return igUnknown;
}

TObjectTypeIg GetIgObjectCommon(TObjectTypeIg kind, bool AReturnCommon)
{
    // The flag lets a caller pass its own setting straight through instead of branching around the
    // call.
    if (!AReturnCommon) return kind;
    switch (kind) {
    // Both halves fold into the kind that stands for the whole object, which is the one
    // GetIgObjectHeader and GetIgObjectBody start from.
    case igPackage_Header:
    case igPackage_Body: return igPackage;
    case igType_Header:
    case igType_Body: return igType;
    default: return kind;
    }
}

// Splits the whole kind only; igPackage_Body comes back unchanged rather than as the
// specification. To get from a body to its specification, call GetIgObjectCommon with true first:
// igPackage_Body, then igPackage, then igPackage_Header.
TObjectTypeIg GetIgObjectHeader(TObjectTypeIg kind)
{
    if (kind == igPackage) return igPackage_Header;
    if (kind == igType) return igType_Header;
    return kind;
}

// Works like GetIgObjectHeader: a specification kind is returned as it is and has to be folded by
// GetIgObjectCommon before it can become a body.
TObjectTypeIg GetIgObjectBody(TObjectTypeIg kind)
{
    if (kind == igPackage) return igPackage_Body;
    if (kind == igType) return igType_Body;
    return kind;
}

// The state selects the tables that are searched. For igTrigger the normal state gives 4 and
// osigDisable gives 64; igTable gives 2 when normal and -1 in every other state, because
// kStateImages has no entry for it.
int GetObjectDefImageIndex(TObjectTypeIg kind, TObjectStateIg state)
{
    if (state == osigNormal) {
        // Folder kinds share image 0, so they are held as a plain list. They have an image in the
        // normal state only.
        for (TObjectTypeIg k : kFolderImageKinds)
            if (k == kind) return 0;
        for (const TKindImage& e : kNormalImages)
            if (e.Kind == kind) return e.Image;
        // Kinds in neither list, such as igUnknown and igDatabase, have no icon. Zero could not be
        // used for this, because it is the folder image.
        return -1;
    }
    // Both parts must match. osigLocked and osigLockedAndExpired have separate entries for igUser
    // that lead to the same image, 71.
    for (const TStateImage& e : kStateImages)
        if (e.State == state && e.Kind == kind) return e.Image;
    return -1;
}

} // namespace UObjectTypes

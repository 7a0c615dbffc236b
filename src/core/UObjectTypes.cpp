#include "core/UObjectTypes.h"

#include <QHash>

namespace UObjectTypes {

namespace {

// Oracle's own object-type words, shared by several texts below.
const QString sTABLE = QStringLiteral("TABLE");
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

} // namespace

QString GetObjectTypeAsText(TObjectTypeIg kind, bool SPECA)
{
    const QString S = QStringLiteral("S");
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
    default: return QString();
    }
}

QString GetObjectTypeAsTextUpper(TObjectTypeIg kind)
{
    return GetObjectTypeAsText(kind, false).toUpper();
}

QString GetObjectTypeAsTextLower(TObjectTypeIg kind)
{
    return GetObjectTypeAsText(kind, false).toLower();
}

TObjectTypeIg GetObjectTypeFromText(const QString& text)
{
    // Built once from the ordered list; the first word of equal text keeps its kind.
    static const QHash<QString, TObjectTypeIg> words = [] {
        QHash<QString, TObjectTypeIg> h;
        for (const TWordKind& w : kWords) {
            const QString word = QString::fromLatin1(w.Word);
            if (!h.contains(word)) h.insert(word, w.Kind);
        }
        return h;
    }();
    return words.value(text.toUpper(), igUnknown);
}

} // namespace UObjectTypes

#include <QSet>
#include <gtest/gtest.h>

#include "core/UObjectTypes.h"

using namespace UObjectTypes;

TEST(ObjectTypeCatalogue, TextToKindInvertsKindToTextButForFourteenKinds)
{
    struct Exception { TObjectTypeIg Kind; TObjectTypeIg Back; };
    const Exception exceptions[] = {
        {igDatabase, igUnknown}, {igDatabase_Link, igUnknown}, {igExternal_Database, igUnknown},
        {igMaterialized_Views_Logs, igUnknown}, {igRollback_Segment, igUnknown}, {igSchema, igUnknown},
        {igSnapshot, igUnknown}, {igSnapshot_Log, igUnknown}, {igCommit, igUnknown},
        {igRollback, igUnknown}, {igSavePoint, igUnknown}, {igPackage_Header, igPackage},
        {igType_Header, igType}, {igRecycle_Bin_Table, igTable},
    };
    int withText = 0;
    for (int i = 0; i < ObjectTypeIgCount; ++i) {
        const auto kind = TObjectTypeIg(i);
        const QString text = GetObjectTypeAsTextUpper(kind);
        if (text.isEmpty()) continue;
        ++withText;
        TObjectTypeIg expected = kind;
        for (const Exception& e : exceptions)
            if (e.Kind == kind) expected = e.Back;
        EXPECT_EQ(GetObjectTypeFromText(text), expected) << text.toStdString();
    }
    EXPECT_EQ(withText, 90);
    EXPECT_EQ(GetObjectTypeFromText(QStringLiteral("Package Header")), igPackage_Header);
}

TEST(ObjectTypeCatalogue, InitialCapitalTexts)
{
    const struct { TObjectTypeIg Kind; bool Speca; const char* Text; } cases[] = {
        {igPackage_Header, true, "Package specification"}, {igPackage_Header, false, "Package"},
        {igType_Header, true, "Type specification"}, {igMaterialized_View, false, "Materialized view"},
        {igDBMS_Jobs, false, "Dbms_jobs"}, {igColumns, false, ""}, {igTable, true, "Table"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetObjectTypeAsTextInitCapsCase(c.Kind, c.Speca), QString::fromLatin1(c.Text)) << c.Text;
}

TEST(ObjectTypeCatalogue, CodesToKinds)
{
    const struct { TObjectTypeIg (*Map)(int); int Code; TObjectTypeIg Kind; } cases[] = {
        {GetTextObjectType, 1, igIndex}, {GetTextObjectType, 2, igTable}, {GetTextObjectType, 3, igUnknown},
        {GetTextObjectType, 29, igJava_Class}, {GetTextObjectType, 92, igSynonym2},
        {GetTextObjectType, 93, igMaterialized_View}, {GetTextObjectType, 94, igIndex},
        {GetTextObjectType, 98, igPackageProcFuncResultTable}, {GetTextObjectType, 99, igUser},
        {GetTextObjectType, 100, igUnknown}, {GetTextObjectType, 0, igUnknown},
        {GetIgObjectTypeFromSQLTypeForCreate, 1, igTable}, {GetIgObjectTypeFromSQLTypeForCreate, 56, igSavePoint},
        {GetIgObjectTypeFromSQLTypeForCreate, 42, igExternal_Database},
        {GetIgObjectTypeFromSQLTypeForCreate, 159, igLibrary}, {GetIgObjectTypeFromSQLTypeForCreate, 2, igUnknown},
        {GetIgObjectTypeFromSQLTypeForAlter, 26, igTable}, {GetIgObjectTypeFromSQLTypeForAlter, 88, igView},
        {GetIgObjectTypeFromSQLTypeForAlter, 98, igPackage_Body}, {GetIgObjectTypeFromSQLTypeForAlter, 1, igUnknown},
        {GetIgObjectTypeFromSQLTypeForDrop, 8, igTable}, {GetIgObjectTypeFromSQLTypeForDrop, 22, igCluster},
        {GetIgObjectTypeFromSQLTypeForDrop, 158, igDirectory}, {GetIgObjectTypeFromSQLTypeForDrop, 157, igUnknown},
        {GetIgObjectTypeFromSQLTypeForAnalyze, 62, igTable}, {GetIgObjectTypeFromSQLTypeForAnalyze, 63, igIndex},
        {GetIgObjectTypeFromSQLTypeForAnalyze, 64, igCluster}, {GetIgObjectTypeFromSQLTypeForAnalyze, 65, igUnknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Map(c.Code), c.Kind) << "code " << c.Code;
}

TEST(ObjectTypeCatalogue, FolderItemsAreTheFollowingKind)
{
    int pairs = 0;
    for (int i = 0; i < ObjectTypeIgCount; ++i) {
        const TObjectTypeIg child = GetIgObjectChildrens(TObjectTypeIg(i));
        if (child == igUnknown) continue;
        ++pairs;
        EXPECT_EQ(int(child), i + 1) << i;   // a plural folder directly followed by its item
    }
    EXPECT_EQ(pairs, 30);
    for (TObjectTypeIg k : {igClusters, igConstraints, igIndexes, igJava_Classes, igTablespaces,
                            igTypes_Headers, igTable, igUnknown})
        EXPECT_EQ(GetIgObjectChildrens(k), igUnknown) << int(k);
    EXPECT_EQ(GetIgObjectChildrens(igDatabase_Links), igDatabase_Link);
}

TEST(ObjectTypeCatalogue, SpecificationBodyAndCommonKinds)
{
    for (TObjectTypeIg k : {igPackage, igType}) {
        EXPECT_NE(GetIgObjectHeader(k), k);
        EXPECT_NE(GetIgObjectBody(k), k);
        EXPECT_EQ(GetIgObjectCommon(GetIgObjectHeader(k), true), k);
        EXPECT_EQ(GetIgObjectCommon(GetIgObjectBody(k), true), k);
        EXPECT_EQ(GetIgObjectCommon(GetIgObjectBody(k), false), GetIgObjectBody(k));
    }
    EXPECT_EQ(GetIgObjectHeader(igPackage), igPackage_Header);
    EXPECT_EQ(GetIgObjectBody(igType), igType_Body);
    EXPECT_EQ(GetIgObjectHeader(igTable), igTable);
    EXPECT_EQ(GetIgObjectBody(igPackage_Body), igPackage_Body);
    EXPECT_EQ(GetIgObjectCommon(igView, true), igView);
}

TEST(ObjectTypeCatalogue, ImagesOfKindsInStates)
{
    const struct { TObjectTypeIg Kind; TObjectStateIg State; int Image; } cases[] = {
        {igTable, osigNormal, 2}, {igTable, osigInvalid, -1}, {igUser, osigLocked, 71},
        {igUser, osigLockedAndExpired, 71}, {igUser, osigExpired, 206}, {igUnknown, osigNormal, -1},
        {igTables, osigNormal, 0}, {igReferences, osigNormal, 0}, {igClustersForTablespace, osigNormal, 0},
        {igProfile, osigNormal, -1}, {igQueue, osigNormal, -1}, {igType_Header, osigNormal, -1},
        {igSynonym2, osigNormal, -1}, {igVarCursor, osigNormal, -1}, {igExternalTable, osigNormal, 212},
        {igTrigger, osigDisableAndInvalid, 63}, {igTrigger, osigDisable, 64}, {igTrigger, osigInvalid, 62},
        {igJob, osigDisable, 214}, {igConstraint, osigDisable, 66}, {igView, osigInvalid, 70},
        {igTables, osigInvalid, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetObjectDefImageIndex(c.Kind, c.State), c.Image) << int(c.Kind) << "/" << int(c.State);
}

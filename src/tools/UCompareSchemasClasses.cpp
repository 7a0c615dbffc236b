#include "tools/UCompareSchemasClasses.h"

TCompareOracleObjects::TCompareOracleObjects(const TCmpObjectsRec& Rec)
    : FRec(Rec), FExistingObjects(std::make_unique<TCompareExistingObjects>(Rec))
{
}

TCompareOracleObjects::~TCompareOracleObjects() = default;

void TCompareOracleObjects::Compare()
{
    FExistingObjects->Compare();
}

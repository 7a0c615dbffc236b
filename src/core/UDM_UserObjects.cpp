#include "core/UDM.h"

#include "platform/data/MemTableEh.h"

struct TDM::TBackgroundResult {};

void TDM::InitCurrentUserObjects()
{
    MT_CurrentUserObjects->EmptyTable();
    MT_CurrentUserSynonyms->EmptyTable();
    ++FLoadGeneration;
}

bool TDM::BackgroundLoadRunning() const
{
    return FLoadsRunning > 0;
}

void TDM::BackgroundLoadDone(TBackgroundResult&) {}

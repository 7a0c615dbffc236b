#pragma once
// What the test window's parts share about its memory tables.

#include "platform/data/MemTableEh.h"

// Freezes the table's controls and puts its current row back, also after an error.
class TKeepRow {
public:
    explicit TKeepRow(db::TMemTableEh* t) : FTable(t), FRecNo(t->RecNo()) { t->DisableControls(); }
    ~TKeepRow()
    {
        if (FRecNo > 0 && FRecNo <= FTable->RecordCount()) FTable->SetRecNo(FRecNo);
        FTable->EnableControls();
    }
    TKeepRow(const TKeepRow&) = delete;
    TKeepRow& operator=(const TKeepRow&) = delete;

private:
    db::TMemTableEh* FTable;
    int FRecNo;
};

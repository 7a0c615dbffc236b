#pragma once
// Which DBA views the current logon may still try; a reader that fails on one
// clears its flag and uses the ALL view until the next logon.

struct TUseDBAViews {
    bool FDBA_Source_available = false;
    bool FDBA_Objects_available = false;
    bool FDBA_Jobs_available = false;
    bool FDBA_Dependencies_available = false;

    // Every DBA view may be tried again (at each logon).
    void Reset()
    {
        FDBA_Source_available = true;
        FDBA_Objects_available = true;
        FDBA_Jobs_available = true;
        FDBA_Dependencies_available = true;
    }
};

extern TUseDBAViews UseDBAViews;

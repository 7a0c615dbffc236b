#pragma once
// Which DBA views may still be tried in the current logon. A reader that fails on
// a DBA view clears its flag and falls back to the ALL view; every logon sets the
// flags again.

struct TUseDBAViews {
    bool FDBA_Source_available = false;
    bool FDBA_Objects_available = false;
    bool FDBA_Jobs_available = false;
    bool FDBA_Dependencies_available = false;

    void Reset();
    // Sources, objects and dependencies are tried only under the preference to
    // use DBA views if available; the jobs view whenever its flag is set.
    bool GetDBA_Source_available() const;
    bool GetDBA_Objects_available() const;
    bool GetDBA_Dependencies_available() const;
    bool GetDBA_Jobs_available() const;
};

extern TUseDBAViews UseDBAViews;

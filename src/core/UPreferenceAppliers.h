#pragma once
// The appliers: copy the look and the formats the preference store holds onto
// the program's date and time formats, the shared PL/SQL analyzer and the
// grids, editors and trees of any window. They read the store only, so a window
// applies them without the preferences dialog existing.

#include <QString>

#include "platform/grid/DBGridEh.h"

class QTreeView;
namespace editor { class TSyntaxMemo; }
namespace grid { class TDBVertGridEh; }

namespace UPreferences {

// The display format of an Oracle date or time mask (tokens in any case):
// MONTH and MON become month names, MI and a lone M minutes, HH24 hours.
QString NLSDateMaskToDisplayFormat(const QString& mask);
QString NLSTimeMaskToDisplayFormat(const QString& mask);
// Recomputes the program's date and time display formats from the masks.
void UpdateNLSParams();
// The date format of the server as a date mask ("R" read as "Y").
QString ServerDateFormat();
// What generated DML and DDL statements end with: CR LF "/" or ";".
QString EndDMLChar();
QString EndDDLChar();

void LoadSynAnalyzerPreferences();
void LoadGridPreferences(grid::TDBGridEh* Grid);
void LoadVertGridPreferences(grid::TDBVertGridEh* Grid);
void LoadSynMemoPreferences(editor::TSyntaxMemo* SynMemo);
void LoadTreeViewPreferences(QTreeView* TreeView);

// The grid style radios: flat, 3D, and whether the fixed cells are drawn raised.
struct TGridStyle { bool Flat; bool Ctl3D; bool Fixed3D; };
TGridStyle GridStyle(bool flat, bool solid3D);
// Gives a grid the style (and the options add).
void ApplyGridStyle(grid::TDBGridEh* Grid, const TGridStyle& style, grid::TDBGridEhOptions add = {});

} // namespace UPreferences

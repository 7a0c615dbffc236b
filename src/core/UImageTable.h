#pragma once
// The pictures of the shared image lists, index for index: the one table that
// says which theme icon (and which fallback, which emblem) each index shows.
// The indices keep the meanings the program gives them (object kinds and their
// states, folder icons, tool-bar and menu commands, statement states).
//
// Per index: a theme icon name, a fallback name and an optional emblem (a kind's invalid,
// disabled or locked state), or an SVG of the program's resources (the coloured points, the
// running and cancelled statement states). The statement log reads running (113), done (94),
// failed (95) and cancelled (114: broken off, or its bind dialog cancelled).

#include <QPixmap>
#include <QSize>

namespace UImageTable {

// Sizes of the lists.
inline constexpr int kObjectImageCount = 220;    // DM.ImageList16_Object, 16 x 16
inline constexpr int kToolbarImageCount = 44;    // DM.ImageList24tbarMain, 24 x 24
inline constexpr int kMarkerImageCount = 8;      // DM.ImageList_12, 12 x 12
inline constexpr int kColorImageCount = 16;      // DM.ImageList_Colors, 16 x 16
inline constexpr int kParamImageCount = 1;       // DM_Pref.imglParams, 11 x 14
inline constexpr int kConnMarkImageCount = 1;    // the connection list's marks

// Indices of the main tool bar's images (DM.ImageList24tbarMain).
enum TToolbarImage : int {
    tiNew, tiOpen, tiLogOn, tiLogOff, tiSave, tiPrint, tiExecute, tiBreak, tiCommit, tiRollback,
    tiInvalidObjects, tiSessions, tiFindDatabaseObjects, tiSelectionComment, tiSelectionUnComment,
    tiMacroRecord, tiMacroRecording, tiMacroRecordingBlink, tiMacroPlay, tiMacroPlayMany,
    tiExplainPlan, tiGotoLine, tiSaveAs, tiSaveAll, tiCloseWindow, tiCloseAllWindows, tiPageSetup,
    tiPrintSetup, tiClear, tiSelectAll, tiSelectionIndent, tiSelectionUnIndent, tiSelectionUppercase,
    tiSelectionLowercase, tiPreferences, tiCodeAssistant, tiPrintScreen, tiFormatter, tiExecuteNonStop,
    tiExecuteCurrentSQL, tiDBMSOutput, tiFormatterXML, tiNotification, tiFormatterJSON
};

// Generators of the lists (vcl::TImageList): the image at index, of size.
QPixmap ObjectImage(int index, const QSize& size);
QPixmap ToolbarImage(int index, const QSize& size);
QPixmap MarkerImage(int index, const QSize& size);
QPixmap ColorImage(int index, const QSize& size);
QPixmap ParamImage(int index, const QSize& size);
QPixmap ConnMarkImage(int index, const QSize& size);

// The program's own icon (its main window's).
QString ProgramIconFile();

} // namespace UImageTable

#pragma once
// One matched line of a Find Database Objects hit: a small read-only editor showing the line with
// the lines around it, numbered as in the unit, "Show more lines" above and below, and "Go" (or a
// double click in the text) opening the unit at the matched line.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "core/UObjectTypes.h"

class QLabel;
class QTimer;
class QToolButton;
namespace dac { class TOraQuery; }
namespace editor { class TSyntaxMemo; }

// The lines query of a hit: view ("user_source", "all_source" or "dba_source"), own ("owner = :o
// and " or empty) and lines (the line ranges, binds :0, :1, ...) filled.
extern const char* const Q_FindLines;
QString FindLinesSQL(const QString& View, const QString& Own, const QString& Lines);

// Lines one click of a "Show more lines" button adds.
constexpr int iLinesCountForAdd = 3;

// The lines of a unit to read: from View ("user_source" reads the user's own, without an owner
// condition), the ranges First..Last.
struct TLinesRequest {
    QString View, Owner, Name, Type;
    QList<QPair<int, int>> Ranges;
};
// Line number and text (with its own line end) of each line read, in order; raises on an error.
// Runs on the window's worker.
QList<QPair<int, QString>> ReadLines(dac::TOraQuery* Q, const TLinesRequest& R);

class TFrmFindDBObjExpndPanel : public QWidget {
    Q_OBJECT
public:
    explicit TFrmFindDBObjExpndPanel(QWidget* parent = nullptr);

    QWidget* PanelGo;
    QLabel* LabelNo;
    QToolButton* SBGo;
    QToolButton* SBPlusLinesTop;
    QToolButton* SBPlusLinesBottom;
    editor::TSyntaxMemo* SMSrcText;
    QTimer* Timer1;

    int AHeight = 0;
    int GoLine = 0;
    int GoLineTop = 1;
    int GoLineBottom = 1;
    // "user_source", "all_source" or "dba_source"; empty for a view or materialized view.
    QString AView;
    QString AObjectOwner, AObjectName, AObjectTypeStr;
    TObjectTypeIg AObjectType = igUnknown;
    // Reads lines on the window's worker and hands their text (each line with its line end) to
    // Done on the window's thread; Done is not called when the read fails or is broken. Unset,
    // lines are read from the text kept (ASrc) only.
    std::function<void(const TLinesRequest& R, std::function<void(const QString& Text)> Done)> OnReadLines;
    // A view's text and the number of its first line: more lines come from there.
    QString ASrc;
    int ASrcFirstLine = 2;

    // The text shown, its first line numbered First.
    void SetLines(const QString& Text, int First);
    // The number shown beside each line of the editor.
    QStringList LineNumbers() const { return FNumbers; }

    void SBGoClick();
    void SMSrcTextDblClick();
    void Timer1Timer();
    void SBPlusLinesTopClick();
    void SBPlusLinesBottomClick();
    // The text of the lines AStartLine..AEndLine (each with its line end) to Done: at once from a
    // view's text, else once the worker has read them.
    void LoadAddLines(int AStartLine, int AEndLine, std::function<void(const QString& Text)> Done);
    // Whether the lines can be read: "You haven't connected to database" when not.
    std::function<bool()> CanReadLines;

private:
    void NumberLines(int First);
    // Whether lines can be read now; says so when not.
    bool Connected() const;
    QStringList FNumbers;
};

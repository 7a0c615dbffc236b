#pragma once
// A syntax analyzer that editors share: its named formats (the look of each
// kind of text: colours, bold, italic, whether it is highlighted at all, the
// case it is shown in) and its named block rules (the ranges it finds, with
// their switches and the pen they are drawn with). Editors attached to an
// analyzer follow a change of it at once. The rules that split the text and
// find the blocks plug in here later without changing what is here.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/vcl/Graphics.h"

namespace editor {

// How a format shows the case of its words (the text itself is never changed).
enum class TChangeCase { None, Upper, Lower, Toggle, Title };

struct TSyntFormat {
    QString Name;
    vcl::TColor FontColor = vcl::clWindowText;
    vcl::TColor BgColor = vcl::clNone;    // clNone: the editor's own background
    bool Bold = false;
    bool Italic = false;
    bool Enabled = true;                  // off: drawn as plain text
    TChangeCase ChangeCase = TChangeCase::None;
};

enum class TPenStyle { Solid, Dash, Dot, DashDot, DashDotDot };

struct TSyntPen {
    vcl::TColor Color = vcl::clNone;
    int Width = 1;
    TPenStyle Style = TPenStyle::Solid;
};

struct TSyntBlockRule {
    QString Name;
    bool Enabled = true;
    bool DrawStaple = false;        // a line joining the start and end of the block
    bool UseCustomPen = false;      // drawn with Pen rather than the default one
    TSyntPen Pen;
};

class TSyntAnalyzer : public QObject {
    Q_OBJECT
public:
    TSyntAnalyzer(const QString& lexerName, QObject* owner = nullptr);
    ~TSyntAnalyzer() override;

    QString LexerName;
    QStringList Extensions;
    QString LineComment;

    // Formats by index; the first is the default format of plain text.
    QList<TSyntFormat> Formats;
    // The rules, in the order they are tried. Pointers stay valid for the
    // analyzer's life, so callers may keep them.
    QList<TSyntBlockRule*> BlockRules;
    TSyntBlockRule* AddBlockRule(const QString& name);
    // The rule of that name (ignoring case); nullptr when none.
    TSyntBlockRule* BlockRuleByName(const QString& name) const;

    // Tells the attached editors that formats or rules changed.
    void Changed();

signals:
    void Change();
};

} // namespace editor

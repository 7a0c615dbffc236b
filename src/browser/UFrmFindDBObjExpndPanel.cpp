/*
 * Shows one matched stretch of a unit's or view's text in a small editor and lets it grow upward
 * and downward. The window that makes a panel fills its fields first; the buttons then work from
 * GoLineTop and GoLineBottom, the bounds of what is shown so far. More lines come either straight
 * from the kept text (ASrc) or through OnReadLines, whose answer arrives later, so the handlers
 * pass a callback that puts the new text in and moves those bounds. ReadLines is the query side
 * and works on a query object of the caller's.
 */
#include "browser/UFrmFindDBObjExpndPanel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <Qsci/qscistyle.h>

#include "core/UFunc_Messages.h"
#include "core/UFunc_OraHelpers.h"
#include "core/UObjectsOperations.h"
#include "core/UPreferences.h"
#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSQLText.h"
#include "platform/dac/OraSession.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/Forms.h"

namespace {

// Double clicks in the text wait for the click's own handling before Go.
class TDblClickFilter : public QObject {
public:
    TDblClickFilter(QObject* parent, std::function<void()> fn) : QObject(parent), FFn(std::move(fn)) {}
    // The base result is passed on, so the editor still gets the double click; FFn runs before
    // that and should do no more than schedule work.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick) FFn();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FFn;
};

} // namespace

const char* const Q_FindLines = "select line, text from sys.&view where &own name = :n and type = :t and (&lines) order by 1";

// The three values go into the statement as text, not as binds, so they have to be SQL fragments
// built by the program; an unknown macro name becomes empty.
QString FindLinesSQL(const QString& View, const QString& Own, const QString& Lines)
{
    return dac::ExpandSqlMacros(QLatin1String(Q_FindLines), [&](const QString& name) {
        if (name == QLatin1String("view")) return View;
        if (name == QLatin1String("own")) return Own;
        if (name == QLatin1String("lines")) return Lines;
        return QString();
    });
}

QList<QPair<int, QString>> ReadLines(dac::TOraQuery* Q, const TLinesRequest& R)
{
    const bool user = R.View == QLatin1String("user_source");
    QString ranges;
    // Two ranges give " or line between :0 and :1 or line between :2 and :3", from which mid(3)
    // cuts the leading " or". At least one range is needed, as the statement wraps the result in
    // brackets.
    for (int i = 0; i < R.Ranges.size(); ++i) ranges += QStringLiteral(" or line between :%1 and :%2").arg(2 * i).arg(2 * i + 1);
    ranges = ranges.mid(3);
    int rows = 1;
    for (const auto& [first, last] : R.Ranges) rows += last - first + 1;
    Q->Close();
    Q->SetSQL(FindLinesSQL(R.View, user ? QString() : QStringLiteral("owner = :o and "), ranges));
    Q->SetFetchRows(rows);
    Q->SetFetchAll(true);
    // The :o bind is in the statement just for the views with an owner column.
    if (!user) Q->ParamByName(QStringLiteral("o"))->SetAsString(R.Owner);
    Q->ParamByName(QStringLiteral("n"))->SetAsString(R.Name);
    Q->ParamByName(QStringLiteral("t"))->SetAsString(R.Type);
    for (int i = 0; i < R.Ranges.size(); ++i) {
        Q->ParamByName(QString::number(2 * i))->SetAsInteger(R.Ranges[i].first);
        Q->ParamByName(QString::number(2 * i + 1))->SetAsInteger(R.Ranges[i].second);
    }
    Q->Open();
    QList<QPair<int, QString>> out;
    db::TField* line = Q->FieldByName(QStringLiteral("LINE"));
    db::TField* text = Q->FieldByName(QStringLiteral("TEXT"));
    for (Q->First(); !Q->Eof(); Q->Next()) out << qMakePair(line->AsInteger(), text->AsString());
    Q->Close();
    return out;
}

TFrmFindDBObjExpndPanel::TFrmFindDBObjExpndPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmFindDBObjExpndPanel"));
    QFont f(QStringLiteral("Tahoma"));
    setFont(f);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    PanelGo = new QWidget(this);
    PanelGo->setObjectName(QStringLiteral("PanelGo"));
    PanelGo->setFixedWidth(36);
    auto* go = new QVBoxLayout(PanelGo);
    go->setContentsMargins(0, 0, 0, 0);
    go->setSpacing(0);
    SBPlusLinesTop = new QToolButton(PanelGo);
    SBPlusLinesTop->setObjectName(QStringLiteral("SBPlusLinesTop"));
    SBPlusLinesTop->setText(QStringLiteral("+"));
    SBPlusLinesTop->setToolTip(QStringLiteral("Show more lines"));
    SBPlusLinesTop->setAutoRaise(true);
    LabelNo = new QLabel(PanelGo);
    LabelNo->setObjectName(QStringLiteral("LabelNo"));
    LabelNo->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    SBGo = new QToolButton(PanelGo);
    SBGo->setObjectName(QStringLiteral("SBGo"));
    SBGo->setText(QStringLiteral("Go"));
    SBGo->setAutoRaise(true);
    SBGo->setCursor(Qt::PointingHandCursor);
    // A link's look through palette and font: a style sheet a panel costs dearly with 50 panels.
    QPalette link = SBGo->palette();
    link.setColor(QPalette::ButtonText, Qt::blue);
    SBGo->setPalette(link);
    QFont underlined = SBGo->font();
    underlined.setUnderline(true);
    SBGo->setFont(underlined);
    SBPlusLinesBottom = new QToolButton(PanelGo);
    SBPlusLinesBottom->setObjectName(QStringLiteral("SBPlusLinesBottom"));
    SBPlusLinesBottom->setText(QStringLiteral("+"));
    SBPlusLinesBottom->setToolTip(QStringLiteral("Show more lines"));
    SBPlusLinesBottom->setAutoRaise(true);
    go->addWidget(SBPlusLinesTop);
    go->addWidget(LabelNo);
    go->addWidget(SBGo, 0, Qt::AlignHCenter);
    go->addStretch(1);
    go->addWidget(SBPlusLinesBottom);
    row->addWidget(PanelGo);

    SMSrcText = new editor::TSyntaxMemo(this);
    SMSrcText->setObjectName(QStringLiteral("SMSrcText"));
    QFont mono(QStringLiteral("Courier New"));
    mono.setPixelSize(13);
    SMSrcText->SetFont(mono);
    SMSrcText->setTabWidth(4);
    SMSrcText->setFolding(QsciScintilla::NoFoldStyle);
    SMSrcText->setCaretLineVisible(false);
    // The unit's own line numbers, from the first line shown, in a 45-pixel band.
    SMSrcText->setMarginType(0, QsciScintilla::TextMargin);
    SMSrcText->setMarginWidth(0, 45);
    SMSrcText->SetReadOnly(true);
    row->addWidget(SMSrcText, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(200);

    // Counts 19 pixels a line, so 5 lines give 95; the window sizes its detail area with the same
    // 19.
    AHeight = Prefs().Get(Pref::SECountLinesSrcCode) * 19;
    setFixedHeight(AHeight);

    const auto click = [this](QToolButton* b, void (TFrmFindDBObjExpndPanel::*handler)()) {
        connect(b, &QToolButton::clicked, this, [this, handler] { vcl::RunHandled(this, [this, handler] { (this->*handler)(); }); });
    };
    click(SBGo, &TFrmFindDBObjExpndPanel::SBGoClick);
    click(SBPlusLinesTop, &TFrmFindDBObjExpndPanel::SBPlusLinesTopClick);
    click(SBPlusLinesBottom, &TFrmFindDBObjExpndPanel::SBPlusLinesBottomClick);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    // Mouse events of a scroll area arrive at its viewport, hence the filter there; the panel owns
    // the filter, whose callback uses the panel.
    SMSrcText->viewport()->installEventFilter(new TDblClickFilter(this, [this] { SMSrcTextDblClick(); }));
}

void TFrmFindDBObjExpndPanel::SetLines(const QString& Text, int First)
{
    SMSrcText->SetReadOnly(false);
    SMSrcText->SetText(Text);
    SMSrcText->SetReadOnly(true);
    NumberLines(First);
}

// First 10 with three lines gives 10, 11 and 12; the numbers are rebuilt from scratch after a text
// change, as lines may have come in above.
void TFrmFindDBObjExpndPanel::NumberLines(int First)
{
    FNumbers.clear();
    const int count = std::max(1, SMSrcText->lines());
    for (int i = 0; i < count; ++i) {
        FNumbers << QString::number(First + i);
        SMSrcText->setMarginText(i, FNumbers.last(), QsciStyle(QsciScintillaBase::STYLE_LINENUMBER));
    }
}

void TFrmFindDBObjExpndPanel::SBGoClick()
{
    const QString kind = UObjectTypes::GetObjectTypeAsTextUpper(AObjectType);
    if (kind == QLatin1String("VIEW") || kind == QLatin1String("MATERIALIZED VIEW"))
        UObjectsOperations::OpenObjectEditor(AObjectType, AObjectOwner, AObjectName, QString(), false, false, QString());
    else
        UObjectsOperations::OpenScriptEditor(AObjectType, AObjectOwner, AObjectName, QString(), QString(), false, false, GoLine, true);
}

void TFrmFindDBObjExpndPanel::SMSrcTextDblClick() { Timer1->start(); }

// Clicks the button instead of calling SBGoClick, so the double click takes the same path as a
// real click on Go.
void TFrmFindDBObjExpndPanel::Timer1Timer()
{
    Timer1->stop();
    SBGo->click();
}

void TFrmFindDBObjExpndPanel::LoadAddLines(int AStartLine, int AEndLine, std::function<void(const QString& Text)> Done)
{
    if (!ASrc.isNull()) {
        // A view's lines come from its text, numbered as the search numbered them.
        const QStringList lines = ASrc.split(u'\n');
        QString t;
        for (int n = std::max(AStartLine, ASrcFirstLine); n <= AEndLine; ++n) {
            const int i = n - ASrcFirstLine;
            if (i >= lines.size()) break;
            QString line = lines[i];
            if (line.endsWith(u'\r')) line.chop(1);
            t += line + u'\n';
        }
        Done(t);
        return;
    }
    if (!OnReadLines) return;
    TLinesRequest r;
    // ReadLines compares this name exactly, so its case is evened out here.
    r.View = AView.compare(QLatin1String("user_source"), Qt::CaseInsensitive) == 0 ? QStringLiteral("user_source") : AView;
    r.Owner = AObjectOwner;
    r.Name = AObjectName;
    r.Type = AObjectTypeStr;
    r.Ranges << qMakePair(AStartLine, AEndLine);
    OnReadLines(r, std::move(Done));
}

// Kept text needs no connection, and without a CanReadLines callback the lines count as readable.
bool TFrmFindDBObjExpndPanel::Connected() const
{
    if (!ASrc.isNull() || !CanReadLines || CanReadLines()) return true;
    UFunc::ShowErrorMsg(QStringLiteral("You haven't connected to database"));
    return false;
}

void TFrmFindDBObjExpndPanel::SBPlusLinesTopClick()
{
    if (GoLineTop == 1 || !Connected()) return;
    // The answer may come after the panel has been deleted; the pointer is then null and the
    // callback does nothing.
    const QPointer<TFrmFindDBObjExpndPanel> self(this);
    LoadAddLines(GoLineTop - iLinesCountForAdd, GoLineTop - 1, [self](const QString& text) {
        if (!self || text.isEmpty()) return;
        QString t = text;
        self->GoLineTop = std::max(self->GoLineTop - iLinesCountForAdd, self->ASrc.isNull() ? 1 : self->ASrcFirstLine);
        if (!t.endsWith(u'\n')) t += u'\n';
        self->SetLines(t + self->SMSrcText->Text(), self->GoLineTop);
        self->SMSrcText->setFocus();
    });
}

void TFrmFindDBObjExpndPanel::SBPlusLinesBottomClick()
{
    if (!Connected()) return;
    const QPointer<TFrmFindDBObjExpndPanel> self(this);
    LoadAddLines(GoLineBottom + 1, GoLineBottom + iLinesCountForAdd, [self](const QString& text) {
        if (!self || text.isEmpty()) return;
        QString t = text;
        // Grows by the full step even when fewer lines came, so at the end of the unit the next
        // request lies beyond it and brings nothing.
        self->GoLineBottom += iLinesCountForAdd;
        // A last line end would show as one more, empty numbered line.
        if (t.endsWith(u'\n')) t.chop(1);
        if (t.endsWith(u'\r')) t.chop(1);
        self->SetLines(self->SMSrcText->Text() + u'\n' + t, self->GoLineTop);
        self->SMSrcText->setFocus();
        self->SMSrcText->SetCaretPos({0, self->SMSrcText->LinesCount() - 1});
    });
}

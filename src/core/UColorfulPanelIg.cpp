#include "core/UColorfulPanelIg.h"

#include <QPainter>

TColorfulPanelIg::TColorfulPanelIg(QWidget* owner) : QFrame(owner) {}

TColorfulPanelIg::~TColorfulPanelIg() = default;

void TColorfulPanelIg::SetNeedSave(bool value)
{
    if (value == FNeedSave) return;
    FNeedSave = value;
    UpdateHintIg();
    update();
}

void TColorfulPanelIg::SetNeedCompile(bool value)
{
    if (value == FNeedCompile) return;
    FNeedCompile = value;
    UpdateHintIg();
    update();
}

void TColorfulPanelIg::SetStateIg(TColorfulPanelStateIg value)
{
    if (value == FStateIg) return;
    FStateIg = value;
    FColor = value == cpsExecuting ? QColor(Qt::red) : QColor(Qt::black);
    UpdateHintIg();
    update();
}

void TColorfulPanelIg::SetColor(const QColor& color)
{
    if (color == FColor) return;
    FColor = color;
    update();
}

void TColorfulPanelIg::UpdateHintIg()
{
    QStringList lines;
    if (FStateIg == cpsExecuting) lines << QStringLiteral("Executing...");
    if (FNeedSave) lines << QStringLiteral("Need Save");
    if (FNeedCompile && FStateIg != cpsExecuting) lines << QStringLiteral("Need Compile");
    setToolTip(lines.join(QStringLiteral("\r\n")));
}

void TColorfulPanelIg::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.fillRect(rect(), FColor);
    p.end();
    QFrame::paintEvent(e);
    if (FStateIg != cpsBasic) return;
    // While executing the whole panel shows red; otherwise the halves show the marks.
    QPainter q(this);
    const int x = width() / 2 - 2;
    if (FNeedSave) q.fillRect(QRect(QPoint(x, 0), QPoint(width() - 1, height() - 1)), QColor(Qt::yellow));
    if (FNeedCompile) q.fillRect(QRect(QPoint(0, 0), QPoint(x - 1, height() - 1)), QColor(Qt::blue));
}

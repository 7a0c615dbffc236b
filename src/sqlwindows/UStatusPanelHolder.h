#pragma once
// A status-bar panel whose text changes often (with every statement of a script). A label in
// the bar's layout asks the whole window, up to its MDI frame, to lay itself out again on every
// new text; in a holder without a layout a new text only repaints the panel (a text wider than
// the panel is cut, as in a fixed status panel). The label is the holder's child named Name.

#include <QLabel>
#include <QStatusBar>
#include <QWidget>

class TStatusPanelHolder : public QWidget {
public:
    // Width 0: the panel takes the bar's remaining width.
    TStatusPanelHolder(QStatusBar* bar, const char* name, int width) : QWidget(bar), FLabel(new QLabel(this))
    {
        FLabel->setObjectName(QLatin1String(name));
        setMinimumWidth(width);
        bar->addWidget(this, width > 0 ? 0 : 1);
    }
    QSize sizeHint() const override { return {minimumWidth(), FLabel->sizeHint().height()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    QLabel* Label() const { return FLabel; }

protected:
    void resizeEvent(QResizeEvent*) override { FLabel->setGeometry(rect()); }

private:
    QLabel* FLabel;
};

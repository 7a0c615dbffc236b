#pragma once
// Counts the paints a widget receives while the counter lives: the tests and the bench assert
// or report how often a change repaints a grid.

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace testsupport {

class TPaintCounter : public QObject {
public:
    explicit TPaintCounter(QWidget* w) : FWidget(w) { w->installEventFilter(this); }
    ~TPaintCounter() override { FWidget->removeEventFilter(this); }
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++Paints;
        return false;
    }

private:
    QWidget* FWidget;
};

} // namespace testsupport

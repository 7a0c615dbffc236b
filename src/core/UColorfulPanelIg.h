#pragma once
// The execution and change indicator of a document window's status bar and
// window-list panel: red while executing, otherwise black with a blue left half
// when the unit needs compiling and a yellow right half when it needs saving.

#include <QColor>
#include <QFrame>

enum TColorfulPanelStateIg : int { cpsBasic, cpsExecuting };

class TColorfulPanelIg : public QFrame {
    Q_OBJECT
public:
    explicit TColorfulPanelIg(QWidget* owner = nullptr);
    ~TColorfulPanelIg() override;

    void SetNeedSave(bool value);
    void SetNeedCompile(bool value);
    void SetStateIg(TColorfulPanelStateIg value);
    bool NeedSave() const { return FNeedSave; }
    bool NeedCompile() const { return FNeedCompile; }
    TColorfulPanelStateIg StateIg() const { return FStateIg; }

    // The panel's own colour (black by default).
    QColor Color() const { return FColor; }
    void SetColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void UpdateHintIg();

    bool FNeedSave = false;
    bool FNeedCompile = false;
    TColorfulPanelStateIg FStateIg = cpsBasic;
    QColor FColor = Qt::black;
};

#pragma once
// Plays the recorded editor macro many times, or until the end of the file.

#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace editor { class TSyntaxMemo; }

class TFrmPlayMacroMany : public QDialog {
    Q_OBJECT
public:
    // One play of the recorded macro on an editor; empty when nothing is recorded.
    using TMacro = std::function<void(editor::TSyntaxMemo*)>;

    explicit TFrmPlayMacroMany(QWidget* owner = nullptr);
    ~TFrmPlayMacroMany() override;

    QRadioButton* RBTimes;
    QLineEdit* ETimes;
    QRadioButton* RBEndFile;
    QLabel* LUpdateState;
    QPushButton* bRun;
    QPushButton* bClose;

    // What Run plays, and on which editor. Unset, Run plays the recorder's last
    // macro on the active editor of the main window, both taken at the click.
    TMacro Macro;
    QPointer<editor::TSyntaxMemo> Editor;

    void bRunClick();
};

extern TFrmPlayMacroMany* FrmPlayMacroMany;

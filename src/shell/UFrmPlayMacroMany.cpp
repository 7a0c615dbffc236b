/*
 * Runs one editor macro repeatedly, either a given number of times or line by line until the caret
 * stops changing lines. bRunClick first settles the editor, the macro and the count, and leaves
 * early if one is missing or invalid; only then does it freeze the editor and show progress. Its
 * restore step runs on the normal way out and also when the macro throws.
 */
#include "shell/UFrmPlayMacroMany.h"

#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/UDM_Pref.h"
#include "core/UFunc.h"
#include "platform/editor/MacroRecorder.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/Forms.h"
#include "shell/UFrmMain.h"

TFrmPlayMacroMany* FrmPlayMacroMany = nullptr;

TFrmPlayMacroMany::TFrmPlayMacroMany(QWidget* owner)
    : QDialog(owner ? owner : FrmMain, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FrmPlayMacroMany"));
    setWindowTitle(QStringLiteral("Run a Macro Multiple Times"));
    resize(199, 136);
    auto* grid = new QGridLayout(this);
    RBTimes = new QRadioButton(QStringLiteral("Run                  times"), this);
    RBTimes->setObjectName(QStringLiteral("RBTimes"));
    RBTimes->setChecked(true);
    ETimes = new QLineEdit(QStringLiteral("1"), this);
    ETimes->setObjectName(QStringLiteral("ETimes"));
    ETimes->setAlignment(Qt::AlignRight);
    // Digits only, but empty text and numbers too large for int still get through, so bRunClick
    // checks the conversion again.
    ETimes->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ETimes));
    ETimes->setMaximumWidth(50);
    RBEndFile = new QRadioButton(QStringLiteral("Run until the end of file"), this);
    RBEndFile->setObjectName(QStringLiteral("RBEndFile"));
    LUpdateState = new QLabel(this);
    LUpdateState->setObjectName(QStringLiteral("LUpdateState"));
    bRun = new QPushButton(QStringLiteral("Run"), this);
    bRun->setObjectName(QStringLiteral("bRun"));
    bClose = new QPushButton(QStringLiteral("Close"), this);
    bClose->setObjectName(QStringLiteral("bClose"));
    grid->addWidget(RBTimes, 0, 0, 1, 2);
    // Shares the cell with RBTimes, whose caption leaves a gap of spaces for it; created later,
    // the edit lies on top.
    grid->addWidget(ETimes, 0, 0, 1, 2, Qt::AlignCenter);
    grid->addWidget(RBEndFile, 1, 0, 1, 2);
    grid->addWidget(LUpdateState, 2, 0, 1, 2);
    grid->addWidget(bRun, 3, 0);
    grid->addWidget(bClose, 3, 1);
    connect(bRun, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { bRunClick(); }); });
    connect(bClose, &QPushButton::clicked, this, &QDialog::close);
    LUpdateState->hide();
}

TFrmPlayMacroMany::~TFrmPlayMacroMany()
{
    // Another instance may be the registered one, so the pointer is cleared only if it is this
    // one.
    if (FrmPlayMacroMany == this) FrmPlayMacroMany = nullptr;
}

void TFrmPlayMacroMany::bRunClick()
{
    // Editor is a QPointer, so a destroyed memo reads as null and the main window's active editor
    // is taken instead.
    editor::TSyntaxMemo* memo = Editor ? Editor.data() : FrmMain ? FrmMain->GetGlobActiveSynMemo() : nullptr;
    TMacro macro = Macro;
    if (!macro && DM_Pref && DM_Pref->ecMacroRecorder1->Count() > 0 && !DM_Pref->ecMacroRecorder1->Macro(0).isEmpty()) {
        macro = [](editor::TSyntaxMemo* m) {
            DM_Pref->ecMacroRecorder1->SetSyntMemo(m);
            DM_Pref->ecMacroRecorder1->Play(0);
        };
    }
    if (!memo || !macro) return;
    int times = 0;
    if (RBTimes->isChecked()) {
        bool ok = false;
        times = ETimes->text().trimmed().toInt(&ok);
        if (!ok) {
            UFunc::ShowErrorMsg(QStringLiteral("Incorrect Times value"));
            ETimes->setFocus();
            return;
        }
    }

    int counter = 1;
    int total = times;
    LUpdateState->show();
    vcl::SetScreenCursor(vcl::crHourGlass);
    memo->setUpdatesEnabled(false);
    auto progress = [&] {
        ++counter;
        if (counter % 10 == 0) {
            LUpdateState->setText(QStringLiteral("%1 of %2 lines...").arg(counter).arg(total));
            // Painted at once, since the loop does not return to the event loop between plays.
            LUpdateState->repaint();
        }
    };
    auto restore = [&] {
        memo->setUpdatesEnabled(true);
        memo->update();
        LUpdateState->hide();
        vcl::SetScreenCursor(vcl::crDefault);
    };
    try {
        if (RBTimes->isChecked()) {
            for (int i = 0; i < times; ++i) {
                macro(memo);
                progress();
            }
        } else {
            // With 10 lines and caret Y at 7, total is 3 and the loop stops after the third play
            // at the latest. The first play happens even if total is 0.
            total = memo->LinesCount() - memo->CaretPos().Y;
            // At most one play per line that was left: a macro that adds lines as it
            // moves down would otherwise never reach the end.
            for (int played = 0;;) {
                const editor::TPoint before = memo->CaretPos();
                macro(memo);
                progress();
                const editor::TPoint after = memo->CaretPos();
                // A play that leaves the caret on its line also ends the loop, so a macro without
                // a line move runs once.
                if (after == before || after.Y == before.Y || ++played >= total) break;
            }
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

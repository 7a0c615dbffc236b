#include "core/UFrmGoToLine.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

#include <algorithm>
#include <memory>

#include "core/UFunc_Messages.h"
#include "core/UFunc_UIRoutines.h"
#include "core/UMainWindow.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/vcl/Dialogs.h"

namespace UFrmGoToLine {
QString LastFindNum;
QString ItemsFindNum;
} // namespace UFrmGoToLine

TFrmGoToLine::TFrmGoToLine(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmGoToLine"));
    setWindowTitle(QStringLiteral("Go to Line"));
    auto* label = new QLabel(QStringLiteral("Line number:"), this);
    CBNewLineNumber = new QComboBox(this);
    CBNewLineNumber->setObjectName(QStringLiteral("CBNewLineNumber"));
    CBNewLineNumber->setEditable(true);
    CBNewLineNumber->setInsertPolicy(QComboBox::NoInsert);
    CBNewLineNumber->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    CBNewLineNumber->lineEdit()->installEventFilter(this);
    btnGoToNewLineNumber = new QPushButton(QStringLiteral("Go"), this);
    btnGoToNewLineNumber->setObjectName(QStringLiteral("btnGoToNewLineNumber"));
    btnGoToNewLineNumber->setDefault(true);
    auto* row = new QHBoxLayout(this);
    row->addWidget(label);
    row->addWidget(CBNewLineNumber, 1);
    row->addWidget(btnGoToNewLineNumber);
    resize(254, 55);
    connect(btnGoToNewLineNumber, &QPushButton::clicked, this, [this] { btnGoToNewLineNumberClick(); });
}

TFrmGoToLine::~TFrmGoToLine() = default;

bool TFrmGoToLine::CBNewLineNumberKeyPress(const QKeyEvent* Key)
{
    const QString text = Key->text();
    if (text.size() != 1) return true;   // no character: movement and the like
    const QChar c = text[0];
    if (c.isDigit() || c == u'\b') return true;
    if (Key->modifiers() & Qt::ControlModifier) {
        // The edit keys, whether the platform gives their control character or the letter.
        const QChar control = c.unicode() < 32 ? c : QChar(c.toUpper().unicode() - u'@');
        return UFunc::CtrlDownCopyPaste(control);
    }
    return !c.isPrint();
}

bool TFrmGoToLine::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && watched == CBNewLineNumber->lineEdit()
        && !CBNewLineNumberKeyPress(static_cast<QKeyEvent*>(e)))
        return true;
    return TBaseForm::eventFilter(watched, e);
}

void TFrmGoToLine::btnGoToNewLineNumberClick()
{
    const QString text = CBNewLineNumber->currentText().trimmed();
    bool ok = !text.isEmpty();
    for (QChar c : text) ok = ok && c.isDigit();
    if (!ok) {
        CBNewLineNumber->setFocus();
        UFunc::ShowErrorMsg(QStringLiteral("Please, enter new line number."));
        return;
    }
    if (CBNewLineNumber->findText(text, Qt::MatchExactly) < 0) {
        CBNewLineNumber->insertItem(0, text);
        while (CBNewLineNumber->count() > HistoryCount) CBNewLineNumber->removeItem(CBNewLineNumber->count() - 1);
    }
    CBNewLineNumber->setCurrentText(text);
    done(vcl::mrOk);
}

namespace UFrmGoToLine {

bool ShowGoToLineDlg(editor::TSyntaxMemo* Editor)
{
    if (!Editor) return false;
    auto dlg = std::make_unique<TFrmGoToLine>(nullptr);
    if (QWidget* main = UMainWindow::Form())
        dlg->move(main->geometry().center() - QPoint(dlg->width() / 2, dlg->height() / 2));
    if (!ItemsFindNum.isEmpty()) dlg->CBNewLineNumber->addItems(ItemsFindNum.split(u'\n'));
    dlg->CBNewLineNumber->setCurrentText(LastFindNum);
    dlg->CBNewLineNumber->setFocus();
    const bool go = vcl::UI().ExecDialog(dlg.get()) == vcl::mrOk;
    if (go) {
        // Clamped to the text: a number past the end goes to the last line.
        const QString text = dlg->CBNewLineNumber->currentText().trimmed();
        bool fits = false;
        const qlonglong n = text.toLongLong(&fits);
        const int last = std::max(1, Editor->LinesCount());
        const int line = fits ? int(std::clamp<qlonglong>(n, 1, last)) : last;
        Editor->SetCaretPos({0, line - 1});
        Editor->setFocus();
    }
    LastFindNum = dlg->CBNewLineNumber->currentText();
    QStringList items;
    for (int i = 0; i < dlg->CBNewLineNumber->count(); ++i) items << dlg->CBNewLineNumber->itemText(i);
    ItemsFindNum = items.join(u'\n');
    return go;
}

void ShowGoToLineDialog(int& Key, Qt::KeyboardModifiers Shift, editor::TSyntaxMemo* Editor)
{
    const auto mods = Shift & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    if (Key != Qt::Key_G || (mods != Qt::ControlModifier && mods != Qt::AltModifier)) return;
    if (!Editor || !Editor->isVisible()) return;
    Key = 0;
    ShowGoToLineDlg(Editor);
}

} // namespace UFrmGoToLine

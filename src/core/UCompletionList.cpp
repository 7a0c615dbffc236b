#include "core/UCompletionList.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSizeGrip>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/UFunc_Names.h"
#include "platform/data/MemTableEh.h"
#include "platform/editor/SyntAnalyzer.h"
#include "platform/editor/SyntResults.h"
#include "platform/editor/SyntaxMemo.h"
#include "platform/grid/DBGridEh.h"

namespace {

constexpr int kTallHeight = 400;
constexpr int kShortHeight = 210;

bool IsFunctionKey(int Key)
{
    return Key >= Qt::Key_F1 && Key <= Qt::Key_F24;
}

QFont ListFont()
{
    QFont f = QApplication::font();
    f.setPixelSize(12);
    return f;
}

// The system's size grip, resizing the list panel (a plain grip resizes the top-level window).
class TPanelSizeGrip : public QSizeGrip {
public:
    TPanelSizeGrip(QWidget* parent, QWidget* panel) : QSizeGrip(parent), FPanel(panel) {}

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton) return;
        FFrom = e->globalPosition().toPoint();
        FSize = FPanel->size();
        FDragging = true;
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!FDragging) return;
        const QPoint d = e->globalPosition().toPoint() - FFrom;
        FPanel->resize(std::max(FSize.width() + d.x(), 60), std::max(FSize.height() + d.y(), 40));
    }
    void mouseReleaseEvent(QMouseEvent*) override { FDragging = false; }

private:
    QWidget* FPanel;
    QPoint FFrom;
    QSize FSize;
    bool FDragging = false;
};

} // namespace

TCompletionList::TCompletionList(QWidget* Form, db::TMemTableEh* Data, db::TDataSource* Source)
    : QFrame(Form), FForm(Form), FData(Data), FSource(Source)
{
    setObjectName(QStringLiteral("PanelDropDownList"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    resize(205, 133);
    hide();

    // The filter compares the typed word as it is: no wildcard in it, whatever it holds.
    FData->OnFilterRecord = [this](db::TDataSet* ds, bool& accept) {
        if (FFilterWord.isEmpty()) return;
        const QString name = ds->FieldByName(QStringLiteral("Name"))->AsString();
        accept = FContext ? name.contains(FFilterWord, Qt::CaseInsensitive)
                          : name.startsWith(FFilterWord, Qt::CaseInsensitive);
    };
}

void TCompletionList::CreateContent()
{
    if (DBGridDropDownList) return;
    DBGridDropDownList = new grid::TDBGridEh(this);
    DBGridDropDownList->setObjectName(QStringLiteral("DBGridDropDownList"));
    DBGridDropDownList->SetFlat(true);
    DBGridDropDownList->SetReadOnly(true);
    DBGridDropDownList->SetOptions((grid::DefaultGridOptions & ~(grid::dgEditing | grid::dgIndicator))
                                   | grid::dgRowSelect | grid::dgAlwaysShowSelection);
    DBGridDropDownList->setFont(ListFont());
    DBGridDropDownList->SetDataSource(FSource);
    DBGridDropDownList->Columns().BeginUpdate();
    for (auto [field, width] : {std::pair{"Name", 170}, {"Type", 120}, {"Comment", 100}}) {
        grid::TColumnEh* c = DBGridDropDownList->Columns().Add();
        c->SetFieldName(QString::fromLatin1(field));
        c->SetWidth(width);
    }
    DBGridDropDownList->Columns().EndUpdate();
    DBGridDropDownList->horizontalHeader()->setStretchLastSection(true);
    DBGridDropDownList->installEventFilter(this);
    DBGridDropDownList->viewport()->installEventFilter(this);

    PanelBottomDropDownBox = new QFrame(this);
    PanelBottomDropDownBox->setObjectName(QStringLiteral("PanelBottomDropDownBox"));
    PanelBottomDropDownBox->setFixedHeight(16);
    btnAutocompliteClose = new QToolButton(PanelBottomDropDownBox);
    btnAutocompliteClose->setObjectName(QStringLiteral("btnAutocompliteClose"));
    btnAutocompliteClose->setAutoRaise(true);
    btnAutocompliteClose->setFocusPolicy(Qt::NoFocus);
    btnAutocompliteClose->setText(QStringLiteral("\u00D7"));
    btnAutocompliteClose->setToolTip(QStringLiteral("Close autocomplete list"));
    btnContextSearch = new QToolButton(PanelBottomDropDownBox);
    btnContextSearch->setObjectName(QStringLiteral("btnContextSearch"));
    btnContextSearch->setAutoRaise(true);
    btnContextSearch->setCheckable(true);
    btnContextSearch->setFocusPolicy(Qt::NoFocus);
    btnContextSearch->setText(QStringLiteral("*"));
    btnContextSearch->setToolTip(QStringLiteral("Search in the context - OFF"));
    PaintBoxSizeGrip = new TPanelSizeGrip(PanelBottomDropDownBox, this);
    PaintBoxSizeGrip->setObjectName(QStringLiteral("PaintBoxSizeGrip"));
    PaintBoxSizeGrip->setFixedSize(20, 16);
    auto* bar = new QHBoxLayout(PanelBottomDropDownBox);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    for (QToolButton* b : {btnAutocompliteClose, btnContextSearch}) {
        b->setFixedHeight(16);
        bar->addWidget(b);
    }
    bar->addStretch(1);
    bar->addWidget(PaintBoxSizeGrip, 0, Qt::AlignRight | Qt::AlignBottom);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(DBGridDropDownList, 1);
    layout->addWidget(PanelBottomDropDownBox);

    connect(btnAutocompliteClose, &QToolButton::clicked, this, [this] { CloseList(false); });
    connect(btnContextSearch, &QToolButton::clicked, this, [this] { ContextSearchClick(); });
    connect(DBGridDropDownList, &QAbstractItemView::doubleClicked, this, [this] { InsertCurrent(); });

    // While hidden the list takes no focus: a window gives its first focus to the first widget
    // of its focus chain that accepts it, shown or not.
    for (QWidget* w : findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus) FFocusPolicies.append({w, w->focusPolicy()});
    SetFocusable(isVisible());
}

bool TCompletionList::IsTriggerKey(const QKeyEvent* Key, bool Percent)
{
    if (Key->modifiers().testFlag(Qt::KeypadModifier)
        && (Key->key() == Qt::Key_Period || Key->key() == Qt::Key_Comma || Key->key() == Qt::Key_Delete))
        return true;
    const QString text = Key->text();
    if (text.size() != 1) return false;
    const QChar c = text.at(0);
    return c == QLatin1Char('.') || c == QLatin1Char('@') || (Percent && c == QLatin1Char('%'));
}

QString TCompletionList::FilterWord(editor::TSyntaxMemo* Editor)
{
    if (!Editor) return QString();
    const editor::TPoint caret = Editor->CaretPos();
    const QString line = Editor->LineText(caret.Y);
    if (line.size() < caret.X) return QString();
    int begin = caret.X;
    while (begin > 0 && UFunc::IsIdentChar(line[begin - 1])) --begin;
    return line.mid(begin, caret.X - begin);
}

QString TCompletionList::GetFormatTemplate(const QString& Template, int Indent, int& CaretOffset)
{
    QString t = Template;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (t.endsWith(QLatin1Char('\n'))) t.chop(1);
    const QStringList lines = t.split(QLatin1Char('\n'));
    const QString pad(Indent, QLatin1Char(' '));
    QString out;
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0) out += pad;
        out += lines[i];
        out += QLatin1Char('\n');
    }
    CaretOffset = out.indexOf(QLatin1String("[#]"));
    out.remove(QLatin1String("[#]"));
    return out;
}

void TCompletionList::Place()
{
    editor::TSyntaxMemo* e = FEditor;
    const long pos = e->CharToBytePos(e->CaretCharPos());
    const int x = int(e->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos));
    const int y = int(e->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos));
    const int h = int(e->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, ulong(e->CaretPos().Y)));
    const QPoint at = e->viewport()->mapTo(FForm, QPoint(x, y + h));
    move(at.x(), at.y() + 1);
}

void TCompletionList::FitToForm()
{
    const int cw = FForm->width(), ch = FForm->height();
    int left = x(), top = y(), height = this->height();
    if (left + width() > cw) left = cw - width() - 3;
    if (left < 0) left = 0;
    if (top + height > ch) {
        if (top + 150 < ch || top < 50) {
            height = ch - top - 2;
        } else {
            // Above the caret line.
            const int lineH = int(FEditor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, ulong(FEditor->CaretPos().Y)));
            if (top - lineH > height) {
                top = top - lineH - height;
            } else {
                height = top - lineH - 1;
                top = top - lineH - height;
            }
        }
    }
    setGeometry(left, top, width(), height);
}

bool TCompletionList::Popup(const std::function<void()>& Fill)
{
    hide();
    if (!FEditor) return false;
    CreateContent();
    Place();
    FFilterWord.clear();
    if (FData->Active()) FData->RefilterRecords();
    Fill();
    UpdateFilter();
    if (VisibleCount() == 0) return false;
    ReCalcWidth();
    FData->First();
    resize(width(), VisibleCount() > 10 ? kTallHeight : kShortHeight);
    FitToForm();
    show();
    raise();
    if (!FEditor->hasFocus()) FEditor->setFocus();
    return true;
}

void TCompletionList::UpdateFilter()
{
    FFilterWord = FilterWord(FEditor);
    if (FData->Active()) FData->RefilterRecords();
}

int TCompletionList::VisibleCount() const
{
    return FData->Active() ? FData->ViewRowCount() : 0;
}

void TCompletionList::RefreshVisibleColumns()
{
    bool type = false, comment = false;
    if (FData->Active()) {
        const db::TField* t = FData->FieldByName(QStringLiteral("Type"));
        const db::TField* c = FData->FieldByName(QStringLiteral("Comment"));
        const int n = std::min(FData->ViewRowCount(), 301);
        for (int r = 0; r < n && !(type && comment); ++r) {
            if (!type && !FData->RowText(r, t, false).isEmpty()) type = true;
            if (!comment && !FData->RowText(r, c, false).isEmpty()) comment = true;
        }
    }
    CreateContent();
    DBGridDropDownList->FieldColumns(QStringLiteral("Type"))->SetVisible(type);
    DBGridDropDownList->FieldColumns(QStringLiteral("Comment"))->SetVisible(comment);
}

void TCompletionList::ReCalcWidth()
{
    CreateContent();
    grid::TDBGridEh* g = DBGridDropDownList;
    grid::TColumnEh* name = g->FieldColumns(QStringLiteral("Name"));
    grid::TColumnEh* type = g->FieldColumns(QStringLiteral("Type"));
    grid::TColumnEh* comment = g->FieldColumns(QStringLiteral("Comment"));
    // The rows shown and a sample of the rest: a long list is not measured row by row.
    const std::vector<int> rows = g->SampleRows(grid::TDBGridEh::FitSampleRows);
    g->Columns().BeginUpdate();
    for (grid::TColumnEh* c : {name, type, comment})
        if (c->Visible()) c->SetWidth(std::min(c->ContentWidthOfRows(rows), 500));
    name->SetWidth(name->Width() + 4 + (VisibleCount() > 600 ? 20 : 0));
    int w = name->Width();
    if (type->Visible()) {
        type->SetWidth(type->Width() + 4);
        w += type->Width();
    }
    if (comment->Visible()) {
        comment->SetWidth(std::max(comment->Width(), 150));
        w += 250;
    }
    g->Columns().EndUpdate();
    resize(w + 28, height());
}

void TCompletionList::ContextSearchClick()
{
    FContext = btnContextSearch->isChecked();
    btnContextSearch->setToolTip(FContext ? QStringLiteral("Search in the context - ON")
                                          : QStringLiteral("Search in the context - OFF"));
    UpdateFilter();
    ReCalcWidth();
}

void TCompletionList::CloseList(bool FocusEditor)
{
    hide();
    if (FocusEditor && FEditor && FEditor->isVisible()) FEditor->setFocus();
}

bool TCompletionList::EditorKeyDown(QKeyEvent* Key)
{
    if (!isVisible()) return false;
    const bool gridFocus = DBGridDropDownList->hasFocus();
    switch (Key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The highlighted entry goes in whether or not the list was entered with an arrow key.
        if (gridFocus) return false;
        InsertCurrent();
        return true;
    case Qt::Key_Space:
        if (gridFocus) return false;
        CloseList(true);
        return true;
    case Qt::Key_Escape:
        CloseList(true);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (gridFocus) return false;
        DBGridDropDownList->setFocus();
        return true;
    default:
        if (IsFunctionKey(Key->key())) CloseList(true);
        return false;
    }
}

void TCompletionList::EditorKeyUp(QKeyEvent* Key)
{
    if (!isVisible()) return;
    UpdateFilter();
    if (Key->key() == Qt::Key_Left || Key->key() == Qt::Key_Backspace) ReCalcWidth();
}

void TCompletionList::InsertCurrent()
{
    editor::TSyntaxMemo* e = FEditor;
    if (e && FData->Active() && FData->CurrentRow() >= 0) {
        const editor::TPoint caret = e->CaretPos();
        const QString line = e->LineText(caret.Y);
        const int c = caret.X;
        int start = c, end = c;
        if (line.size() >= c) {
            start = 0;
            for (int i = c; i >= 1; --i)
                if (!UFunc::IsIdentChar(line[i - 1])) {
                    start = i;
                    break;
                }
            end = int(line.size());
            for (int j = std::max(c, 1); j <= line.size(); ++j)
                if (!UFunc::IsIdentChar(line[j - 1])) {
                    end = j - 1;
                    break;
                }
        }
        const int lineStart = e->CaretCharPos() - c;
        const int from = lineStart + start, to = lineStart + end;
        if (from < to) {
            const long b = e->CharToBytePos(from);
            e->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, ulong(b), long(e->CharToBytePos(to) - b));
        }
        e->SetCaretCharPos(std::min(from, e->CharCount()));
        const QString templ = FData->FieldByName(QStringLiteral("Template"))->AsString();
        int caretOffset = -1;
        const QString text = templ.isEmpty() ? FData->FieldByName(QStringLiteral("Name"))->AsString()
                                             : GetFormatTemplate(templ, start, caretOffset);
        const int at = e->CaretCharPos();
        e->SetSelText(text);
        if (caretOffset >= 0) e->SetCaretCharPos(at + caretOffset);
    }
    CloseList(true);
}

bool TCompletionList::GridKeyDown(QKeyEvent* Key)
{
    switch (Key->key()) {
    case Qt::Key_Backspace:
        FSearch.clear();
        if (FEditor) FEditor->setFocus();
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        InsertCurrent();
        return true;
    case Qt::Key_Escape:
        CloseList(true);
        return true;
    default:
        break;
    }
    const QString text = Key->text();
    if (text.size() == 1 && text[0].isPrint() && !(Key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        IncrementalSearch(text);
        return true;
    }
    FSearch.clear();
    return false;
}

void TCompletionList::IncrementalSearch(const QString& Text)
{
    // Typing in the grid finds the first row whose name begins with what was typed.
    FSearch += Text;
    const db::TField* f = FData->FieldByName(QStringLiteral("Name"));
    for (int r = 0; r < FData->ViewRowCount(); ++r)
        if (FData->RowText(r, f, false).startsWith(FSearch, Qt::CaseInsensitive)) {
            FData->MoveToRow(r);
            return;
        }
    FSearch.chop(Text.size());
}

void TCompletionList::SetFocusable(bool On)
{
    for (const auto& [w, policy] : std::as_const(FFocusPolicies))
        if (w) w->setFocusPolicy(On ? policy : Qt::NoFocus);
}

void TCompletionList::showEvent(QShowEvent* e)
{
    SetFocusable(true);
    QFrame::showEvent(e);
}

void TCompletionList::hideEvent(QHideEvent* e)
{
    SetFocusable(false);
    QFrame::hideEvent(e);
}

bool TCompletionList::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == DBGridDropDownList) {
        if (Event->type() == QEvent::KeyPress) return GridKeyDown(static_cast<QKeyEvent*>(Event));
        if (Event->type() == QEvent::ShortcutOverride) {
            Event->accept();
            return true;
        }
        if (Event->type() == QEvent::FocusOut) {
            FSearch.clear();
            // The grid losing the focus hides the list (Backspace hands it to the editor).
            QWidget* to = QApplication::focusWidget();
            if (!to || !isAncestorOf(to)) hide();
        }
    }
    return QFrame::eventFilter(Watched, Event);
}

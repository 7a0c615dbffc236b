#include "platform/grid/DBGridEh_SearchPanel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "platform/grid/DBGridEh.h"
#include "platform/vcl/ExtCtrls.h"

namespace grid {

TGridSearchPanelEh::TGridSearchPanelEh(TDBGridEh* grid)
    : QObject(grid), FGrid(grid), FPanel(new QWidget(grid)), FEdit(new QLineEdit)
{
    FPanel->setObjectName(QStringLiteral("SearchPanel"));
    FPanel->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(FPanel);
    layout->setContentsMargins(4, 2, 4, 2);
    auto* label = new QLabel(QStringLiteral("Search:"), FPanel);
    FEdit->setParent(FPanel);
    FEdit->setObjectName(QStringLiteral("SearchPanelEdit"));
    label->setBuddy(FEdit);
    vcl::SetClearButtonOnShow(FEdit);
    layout->addWidget(label);
    layout->addWidget(FEdit, 1);
    FPanel->hide();
    FEdit->installEventFilter(this);
    connect(FEdit, &QLineEdit::textChanged, this, [this] {
        // Typing looks from the current row on, so a longer text stays on a row that still holds it.
        if (FFilterOnTyping) Refilter();
        const QModelIndex cur = FGrid->currentIndex();
        if (!SearchText().isEmpty()) Find(cur.isValid() ? cur.row() : 0, false, true);
        FGrid->viewport()->update();
    });
}

void TGridSearchPanelEh::SetFilterOnTyping(bool value)
{
    FFilterOnTyping = value;
    Refilter();
}

void TGridSearchPanelEh::Refilter()
{
    db::TDataSet* ds = FGrid->DataSet();
    if (!ds) return;
    const QString text = SearchText();
    if (!FFilterOnTyping || text.isEmpty()) {
        if (ds->Filtered()) ds->SetFiltered(false);
        return;
    }
    ds->OnFilterRecord = [this, text](db::TDataSet*, bool& accept) {
        accept = false;
        for (const auto& c : FGrid->Columns()) {
            db::TField* field = c->Visible() && !c->Checkboxes() ? c->Field() : nullptr;
            if (field && field->DisplayText().contains(text, Qt::CaseInsensitive)) {
                accept = true;
                return;
            }
        }
    };
    if (!ds->Active()) return;
    if (ds->Filtered()) ds->RefilterRecords();
    else ds->SetFiltered(true);
}

TGridSearchPanelEh::~TGridSearchPanelEh() = default;

void TGridSearchPanelEh::SetVisible(bool value)
{
    FVisible = value;
    FPanel->setVisible(value);
    FGrid->updateGeometries();
}

int TGridSearchPanelEh::PanelHeight() const
{
    return FVisible ? FPanel->sizeHint().height() : 0;
}

QString TGridSearchPanelEh::SearchText() const
{
    return FEdit->text();
}

void TGridSearchPanelEh::SetSearchText(const QString& text)
{
    FEdit->setText(text);
}

bool TGridSearchPanelEh::CellMatches(int row, TColumnEh* column) const
{
    const QString text = FEdit->text();
    if (text.isEmpty() || !column || !column->Visible()) return false;
    db::TDataSet* ds = FGrid->DataSet();
    db::TField* field = column->Field();
    if (!ds || !field || row < 0 || row >= ds->ViewRowCount() || column->Checkboxes()) return false;
    return ds->RowText(row, field, true).contains(text, Qt::CaseInsensitive);
}

bool TGridSearchPanelEh::RowMatches(int row) const
{
    for (const auto& c : FGrid->Columns())
        if (CellMatches(row, c.get())) return true;
    return false;
}

bool TGridSearchPanelEh::Find(int fromRow, bool backward, bool includeStart)
{
    db::TDataSet* ds = FGrid->DataSet();
    if (!ds || !ds->Active() || SearchText().isEmpty()) return false;
    const int rows = ds->ViewRowCount();
    if (rows == 0) return false;
    const int step = backward ? -1 : 1;
    int r = ((fromRow % rows) + rows) % rows;
    if (!includeStart) r = (r + step + rows) % rows;
    for (int i = 0; i < rows; ++i, r = (r + step + rows) % rows) {
        if (!RowMatches(r) || FGrid->isRowHidden(r)) continue;
        const QModelIndex cur = FGrid->currentIndex();
        const int col = cur.isValid() ? cur.column() : 0;
        FGrid->setCurrentIndex(FGrid->model()->index(r, col));
        FGrid->scrollTo(FGrid->model()->index(r, col));
        return true;
    }
    return false;
}

bool TGridSearchPanelEh::FindNext(bool backward)
{
    const QModelIndex cur = FGrid->currentIndex();
    return Find(cur.isValid() ? cur.row() : 0, backward, !cur.isValid());
}

bool TGridSearchPanelEh::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FEdit && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool back = k->modifiers() & Qt::ShiftModifier;
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F3:
            FindNext(back);
            return true;
        case Qt::Key_Escape:
            if (!FEdit->text().isEmpty()) {
                FEdit->clear();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

TGridSearchPanelEh& TDBGridEh::SearchPanel()
{
    if (!FSearchPanel) FSearchPanel = std::make_unique<TGridSearchPanelEh>(this);
    return *FSearchPanel;
}

} // namespace grid

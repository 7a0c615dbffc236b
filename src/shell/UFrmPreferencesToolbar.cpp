// The preferences' Toolbar page: the lists of available and selected toolbar buttons, their
// five buttons, searches and drag and drop. Filling the lists and saving them belong to the
// toolbar layout (UMainToolbar).

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/UDM.h"
#include "platform/vcl/Forms.h"
#include "shell/UFrmPreferences.h"
#include "shell/UMainToolbar.h"

namespace {

// Where the last button press in either list was (in that list's viewport).
QPoint StartingPoint;

// Row height in pixels, used by the delegate's size hint and by the minimum height of both lists.
const int kItemHeight = 26;

// The caption of the separator button, which the selected list may hold any number of times.
QString SeparatorCaption()
{
    // Looked up on each call, so the result follows the button's present text; the fixed word
    // serves only when there is no such button. The handlers recognise a separator by comparing
    // item text with this result, so adding and comparing must both go through here.
    QToolButton* b = UMainToolbar::GetButtonByName(UMainToolbar::kSeparatorName);
    return b ? b->text() : QStringLiteral("Separator");
}

// An item: the button's image 2 pixels right of and 1 below its corner, the caption after it.
class TButtonItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only the height is overridden. It is the same for all rows, which the list's uniform item
    // sizes setting depends on.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base paint is not called, so the background, the picture and the caption all have to
        // be drawn here, including the selected look.
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
        const QString caption = index.data().toString();
        // The image size also sets the caption's indent, whether or not a picture is drawn, so
        // captions line up. With 24 pixel images the text starts 31 pixels from the row's left
        // edge.
        const QSize imageSize = DM ? DM->ImageList24tbarMain.Size() : QSize(24, 24);
        // A row stores nothing but its caption, so the button is found again from that text at
        // each paint.
        if (QToolButton* b = UMainToolbar::GetToolbarButtonByCaption(caption); b && DM) {
            const QVariant image = b->property("ImageIndex");
            // A property that was never set gives an invalid QVariant, whose toInt() is 0; without
            // the isValid() test such a button would be drawn with the first image. A negative
            // index draws none.
            if (image.isValid() && image.toInt() >= 0)
                p->drawPixmap(option.rect.topLeft() + QPoint(2, 1), DM->ImageList24tbarMain.Image(image.toInt()));
        }
        p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QRect text = option.rect.adjusted(imageSize.width() + 7, 5, 0, 0);
        p->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
    }
};

// A list whose drags and drops go through the page's handlers. A drop is taken as a copy, so
// the list the drag came from removes nothing by itself: the handler moves the item.
class TButtonList : public QListWidget {
public:
    TButtonList(TFrmPreferences* form, const char* name) : QListWidget(form), FForm(form)
    {
        setObjectName(QString::fromLatin1(name));
        // Several rows can be selected for the arrow buttons, while a drop moves a single item.
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::CopyAction);
        setUniformItemSizes(true);
        setItemDelegate(new TButtonItemDelegate(this));
    }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        // The point is stored before the base class sees the press, so it is already in place when
        // a later mouse move turns the press into a drag.
        FForm->LBSelectedButtonsMouseDown(this, e->position().toPoint());
        QListWidget::mousePressEvent(e);
    }
    void dragEnterEvent(QDragEnterEvent* e) override { Accept(e); }
    void dragMoveEvent(QDragMoveEvent* e) override { Accept(e); }
    // Replaces the base handler entirely, so Qt inserts no rows of its own. The source and the
    // position are copied out of the event first, and the lambda holds those copies rather than
    // the event.
    void dropEvent(QDropEvent* e) override
    {
        if (!FForm->LBSelectedButtonsDragOver(this, e->source())) {
            e->ignore();
            return;
        }
        e->setDropAction(Qt::CopyAction);
        e->accept();
        QObject* source = e->source();
        const QPoint at = e->position().toPoint();
        vcl::RunHandled(this, [this, source, at] { FForm->LBSelectedButtonsDragDrop(this, source, at); });
    }

private:
    // Shared by enter and move, so the cursor shows during the drag whether a drop would be taken.
    // A drag from another application has a null source and is refused.
    void Accept(QDropEvent* e)
    {
        if (FForm->LBSelectedButtonsDragOver(this, e->source())) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
    }
    TFrmPreferences* FForm;
};

// The hint doubles as the accessible name because captions such as ">>" say little when read
// aloud. Auto-default is off so that Enter, which starts a search in the edit fields, does not
// click a button in a dialog.
QPushButton* ListButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Creates the two lists, the search fields and the buttons, and so must run before any handler
// below, since they use these pointers unchecked. The body goes in at index 0, above whatever the
// page layout already holds.
void TFrmPreferences::BuildToolbarPage(QVBoxLayout* page)
{
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("PanelToolbarButtons"));
    auto* row = new QHBoxLayout(body);
    // Builds one column and stores the new field and list through the reference parameters, which
    // are the form's members. Adding the box to the row hands its widgets over to the body.
    const auto column = [this, row](const QString& title, const char* searchName, QLineEdit*& search,
                                    const char* listName, QListWidget*& list) {
        auto* box = new QVBoxLayout();
        auto* label = new QLabel(title);
        search = new QLineEdit(this);
        search->setObjectName(QString::fromLatin1(searchName));
        search->setPlaceholderText(QStringLiteral("Search"));
        search->setAccessibleName(title + QStringLiteral(" search"));
        // The glyph that clears the field shows exactly while it holds text.
        search->setClearButtonEnabled(true);
        list = new TButtonList(this, listName);
        // Room for eight rows, 208 pixels.
        list->setMinimumHeight(8 * kItemHeight);
        label->setBuddy(list);
        list->setAccessibleName(title);
        box->addWidget(label);
        box->addWidget(search);
        box->addWidget(list, 1);
        row->addLayout(box, 1);
        QLineEdit* field = search;
        QListWidget* target = list;
        // Each field searches the list of its own column; the lambda outlives this call and keeps
        // both pointers by value.
        connect(search, &QLineEdit::returnPressed, this, [this, field, target] { EToolbarButtonsSearchEnter(field, target); });
    };
    column(QStringLiteral("Available Buttons"), "EToolbarAvailableButtonsSearch", EToolbarAvailableButtonsSearch,
           "LBAvailableButtons", LBAvailableButtons);
    // Items added later take their sorted place, whatever row they are inserted at. The selected
    // list stays unsorted, so its rows keep the order the user gives them.
    LBAvailableButtons->setSortingEnabled(true);
    auto* buttons = new QVBoxLayout();
    buttons->addStretch();
    btnToolbarItemToSelected = ListButton(body, "btnToolbarItemToSelected", QStringLiteral(">"), QStringLiteral("Add item"));
    btnToolbarItemFromSelected = ListButton(body, "btnToolbarItemFromSelected", QStringLiteral("<"), QStringLiteral("Remove item"));
    btnToolbarAllItemsToSelected = ListButton(body, "btnToolbarAllItemsToSelected", QStringLiteral(">>"), QStringLiteral("Add all items"));
    btnToolbarAllItemsFromSelected =
        ListButton(body, "btnToolbarAllItemsFromSelected", QStringLiteral("<<"), QStringLiteral("Remove all items"));
    btnAddSeparator = ListButton(body, "btnAddSeparator", QStringLiteral("|"), QStringLiteral("Add Separator"));
    const std::pair<QPushButton*, void (TFrmPreferences::*)()> handlers[] = {
        {btnToolbarItemToSelected, &TFrmPreferences::btnToolbarItemToSelectedClick},
        {btnToolbarItemFromSelected, &TFrmPreferences::btnToolbarItemFromSelectedClick},
        {btnToolbarAllItemsToSelected, &TFrmPreferences::btnToolbarAllItemsToSelectedClick},
        {btnToolbarAllItemsFromSelected, &TFrmPreferences::btnToolbarAllItemsFromSelectedClick},
        {btnAddSeparator, &TFrmPreferences::btnAddSeparatorClick},
    };
    for (const auto& [b, handler] : handlers) {
        b->setFixedWidth(40);
        buttons->addWidget(b);
        // The init-capture copies the member pointer, because the table is local and gone by the
        // time of a click, and a structured binding cannot be captured by name before C++20.
        connect(b, &QPushButton::clicked, this, [this, h = handler] { vcl::RunHandled(this, [this, h] { (this->*h)(); }); });
    }
    buttons->addStretch();
    row->addLayout(buttons);
    column(QStringLiteral("Selected Buttons"), "EToolbarSelectedButtonsSearch", EToolbarSelectedButtonsSearch,
           "LBSelectedButtons", LBSelectedButtons);
    page->insertWidget(0, body, 1);
}

void TFrmPreferences::btnToolbarItemToSelectedClick()
{
    // Copying runs upwards, so the items are appended in their present order; removal is a
    // separate pass.
    for (int i = 0; i < LBAvailableButtons->count(); ++i)
        if (LBAvailableButtons->item(i)->isSelected()) LBSelectedButtons->addItem(LBAvailableButtons->item(i)->text());
    // Runs downwards so that a removal does not shift rows still to be visited: with rows 1 and 3
    // selected, taking 3 leaves 1 where it was. takeItem() gives up ownership, hence the delete.
    for (int i = LBAvailableButtons->count() - 1; i >= 0; --i)
        if (LBAvailableButtons->item(i)->isSelected()) delete LBAvailableButtons->takeItem(i);
    bToolbarButtonsListChanged = true;
}

void TFrmPreferences::btnToolbarItemFromSelectedClick()
{
    const QString separator = SeparatorCaption();
    for (int i = 0; i < LBSelectedButtons->count(); ++i) {
        QListWidgetItem* item = LBSelectedButtons->item(i);
        // Separators are skipped here but still removed below, so they do not collect in the
        // available list.
        if (item->isSelected() && item->text() != separator) LBAvailableButtons->addItem(item->text());
    }
    for (int i = LBSelectedButtons->count() - 1; i >= 0; --i)
        if (LBSelectedButtons->item(i)->isSelected()) delete LBSelectedButtons->takeItem(i);
    bToolbarButtonsListChanged = true;
}

void TFrmPreferences::btnToolbarAllItemsToSelectedClick()
{
    while (LBAvailableButtons->count() > 0) {
        // The first row is taken until none is left, which keeps the order; the unique_ptr frees
        // each taken item after its text is copied.
        std::unique_ptr<QListWidgetItem> item(LBAvailableButtons->takeItem(0));
        LBSelectedButtons->addItem(item->text());
    }
    bToolbarButtonsListChanged = true;
}

void TFrmPreferences::btnToolbarAllItemsFromSelectedClick()
{
    const QString separator = SeparatorCaption();
    while (LBSelectedButtons->count() > 0) {
        std::unique_ptr<QListWidgetItem> item(LBSelectedButtons->takeItem(0));
        if (item->text() != separator) LBAvailableButtons->addItem(item->text());
    }
    bToolbarButtonsListChanged = true;
}

void TFrmPreferences::btnAddSeparatorClick()
{
    LBSelectedButtons->addItem(SeparatorCaption());
    QListWidgetItem* added = LBSelectedButtons->item(LBSelectedButtons->count() - 1);
    LBSelectedButtons->scrollToItem(added);
    // Makes the new separator current without changing the selection, so rows selected before stay
    // selected for the arrow buttons.
    LBSelectedButtons->setCurrentItem(added, QItemSelectionModel::NoUpdate);
    bToolbarButtonsListChanged = true;
}

void TFrmPreferences::LBSelectedButtonsMouseDown(QListWidget*, const QPoint& At)
{
    // One point serves both lists, as a drag begins with the latest press.
    StartingPoint = At;
}

// Asked while dragging and again at the drop. Three routes pass: available to selected, selected
// to available, and selected to selected.
bool TFrmPreferences::LBSelectedButtonsDragOver(QListWidget* Sender, QObject* Source) const
{
    if (Source != LBAvailableButtons && Source != LBSelectedButtons) return false;
    // The available list keeps its own order.
    return !(Sender == LBAvailableButtons && Source == LBAvailableButtons);
}

void TFrmPreferences::LBSelectedButtonsDragDrop(QListWidget* Sender, QObject* Source, const QPoint& At)
{
    auto* source = qobject_cast<QListWidget*>(Source);
    if (!source || !LBSelectedButtonsDragOver(Sender, Source)) return;
    QListWidgetItem* item = source->itemAt(StartingPoint);
    // When no item lies under the press point, the current one is moved; without either, nothing
    // changes and the flag stays as it was.
    if (!item) item = source->currentItem();
    if (!item) return;
    QListWidgetItem* onto = Sender->itemAt(At);
    if (source == Sender) {
        // Within the selected list: below the last item is the last place.
        const int to = onto ? Sender->row(onto) : Sender->count() - 1;
        const int from = Sender->row(item);
        // The target row is fixed before the item is taken out, so the item ends up at exactly
        // that row. In A B C D, dropping A on C gives B C A D, and dropping D on B gives A D B C.
        if (from != to) {
            QListWidgetItem* moved = Sender->takeItem(from);
            Sender->insertItem(to, moved);
            Sender->setCurrentItem(moved);
        }
    } else {
        // From the other list: below the last item appends.
        const int to = onto ? Sender->row(onto) : Sender->count();
        // The text is copied first, because the next line frees the item.
        const QString caption = item->text();
        delete source->takeItem(source->row(item));
        // A separator dragged back to the available list is gone.
        if (caption != SeparatorCaption()) Sender->insertItem(to, caption);
    }
    bToolbarButtonsListChanged = true;
}

// Selects the next row containing the text, ignoring case and wrapping round at the end. With row
// 3 of 0 to 9 selected it tries 4 to 9, then 0 to 4, so a sole match in row 3 is found again.
void TFrmPreferences::EToolbarButtonsSearchEnter(QLineEdit* Search, QListWidget* List)
{
    const QString s = Search->text().toUpper();
    const int count = List->count();
    int start = 0;
    // The last row is left out: if only that one is selected, start stays 0 and the search begins
    // at the top.
    for (int i = 0; i < count - 1; ++i)
        if (List->item(i)->isSelected()) {
            start = i + 1;
            break;
        }
    // Done after the start row has been read from the selection. If nothing matches, the list is
    // left with no selection.
    List->clearSelection();
    const auto find = [&](int from, int to) -> QListWidgetItem* {
        for (int i = from; i <= to && i < count; ++i)
            if (List->item(i)->text().toUpper().contains(s)) return List->item(i);
        return nullptr;
    };
    QListWidgetItem* found = find(start, count - 1);
    if (!found && count >= 2) found = find(0, start);
    if (!found) return;
    // The match becomes the only selected row, so the arrow buttons can act on it at once;
    // NoUpdate then moves the current item without touching that selection.
    found->setSelected(true);
    List->setCurrentItem(found, QItemSelectionModel::NoUpdate);
    List->scrollToItem(found);
}

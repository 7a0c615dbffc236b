/*
 * Edits a list of folders, each with filters, a description and an icon, directly in the memory
 * table that the caller passes in. The entry fields are not bound to the table: what the user
 * changes goes through SetField into the current row, and the table's change signals come back
 * through ShowRow and MT_FilesAfterScroll to refresh the fields. ID identifies a row and Npp gives
 * its place in the list, which Move changes by swapping two numbers. OK checks the current row and
 * Cancel rejects; the window itself stores nothing beyond the table.
 */
#include "shell/UFrmFileDirectoryEditor.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/UDM.h"
#include "core/UFunc.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace {

// Rows are found again by ID, which must be unique, because their position in the view may change
// when Npp is written.
const QString kID = QStringLiteral("ID");
const QString kNpp = QStringLiteral("Npp");

QVariant FieldValue(db::TMemTableEh* Table, const char* Field)
{
    return Table->FieldByName(QString::fromLatin1(Field))->Value();
}

} // namespace

const QList<TFrmFileDirectoryEditor::TIconChoice>& TFrmFileDirectoryEditor::Icons()
{
    // Each number is an index into DM's image list and is also what ImgInd stores. The folder
    // comes first with 0, which tbAddClick and the rule for an empty icon count on. The list is
    // built once, on the first call.
    static const QList<TIconChoice> icons = {
        {"Folder", 0},         {"Blue folder", 72},   {"Green folder", 73}, {"Red folder", 74},
        {"Timer", 25},         {"Trash", 9},          {"Table", 2},         {"Trigger", 4},
        {"Function", 5},       {"Package", 6},        {"Settings", 10},     {"Heart", 18},
        {"Favorite", 33},      {"Yellow point", 16},  {"Red point", 15},    {"Silver point", 14},
        {"Green point", 13},   {"Blue point", 12},    {"Black point", 11},  {"Yellow flag", 23},
        {"Red  flag", 22},     {"Green flag", 21},    {"Blue flag", 20},    {"Black flag", 19},
        {"Red label", 36},     {"Label", 37},         {"Purple label", 35}, {"Yellow button", 31},
        {"Red button", 30},    {"Blue button", 29},   {"Black button", 28},
    };
    return icons;
}

// The table is used from here on, so it must not be null, and it has to outlive the window, which
// does not delete it.
TFrmFileDirectoryEditor::TFrmFileDirectoryEditor(db::TMemTableEh* Files, QWidget* owner)
    : TBaseForm(owner), MT_Files(Files)
{
    setObjectName(QStringLiteral("FrmFileDirectoryEditor"));
    setWindowTitle(QStringLiteral("Files Directory Editor"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    resize(668, 360);

    DS_Files = new db::TDataSource(this);
    DS_Files->setObjectName(QStringLiteral("DS_Files"));
    DS_Files->SetDataSet(MT_Files);

    auto* layout = new QHBoxLayout(this);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBarEditor"));
    ToolBar->setOrientation(Qt::Vertical);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto tool = [this](const char* name, const QString& caption, void (TFrmFileDirectoryEditor::*click)()) {
        QAction* a = ToolBar->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        // RunHandled wraps each click, so that an exception from the table does not escape into
        // Qt's event loop.
        connect(a, &QAction::triggered, this, [this, click] { vcl::RunHandled(this, [this, click] { (this->*click)(); }); });
        return a;
    };
    tbAdd = tool("tbAdd", QStringLiteral("Add"), &TFrmFileDirectoryEditor::tbAddClick);
    tbDel = tool("tbDel", QStringLiteral("Del"), &TFrmFileDirectoryEditor::tbDelClick);
    tbPost = tool("tbPost", QStringLiteral("Post"), &TFrmFileDirectoryEditor::tbPostClick);
    tbUp = tool("tbUp", QStringLiteral("Up"), &TFrmFileDirectoryEditor::tbUpClick);
    tbDown = tool("tbDown", QStringLiteral("Down"), &TFrmFileDirectoryEditor::tbDownClick);
    layout->addWidget(ToolBar);

    DBGridFiles = new grid::TDBGridEh(this);
    DBGridFiles->setObjectName(QStringLiteral("DBGridFiles"));
    // The grid only selects the row; values are changed in the fields beside it.
    DBGridFiles->SetReadOnly(true);
    DBGridFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridFiles->SetDataSource(DS_Files);
    grid::TDBGridColumnsEh& cols = DBGridFiles->Columns();
    cols.BeginUpdate();
    cols.Clear();
    grid::TColumnEh* description = cols.Add();
    description->SetFieldName(QStringLiteral("Description"));
    description->SetWidth(180);
    cols.EndUpdate();
    DBGridFiles->setMinimumWidth(200);
    layout->addWidget(DBGridFiles, 1);

    auto* right = new QVBoxLayout();
    auto* form = new QFormLayout();
    const auto line = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    EPath = line("EPath");
    btnOpenDialog = new QPushButton(QStringLiteral("..."), this);
    btnOpenDialog->setObjectName(QStringLiteral("btnOpenDialog"));
    btnOpenDialog->setMaximumWidth(32);
    auto* path = new QHBoxLayout();
    path->addWidget(EPath, 1);
    path->addWidget(btnOpenDialog);
    form->addRow(QStringLiteral("Path"), path);
    CBIncludeSubdir = new QCheckBox(QStringLiteral("Include subdirectories"), this);
    CBIncludeSubdir->setObjectName(QStringLiteral("CBIncludeSubdir"));
    form->addRow(QString(), CBIncludeSubdir);
    EIncludeFilter = line("EIncludeFilter");
    form->addRow(QStringLiteral("Include file filter (example: *.sql; *.cmd)"), EIncludeFilter);
    EExcludeFilter = line("EExcludeFilter");
    form->addRow(QStringLiteral("Exclude file filter"), EExcludeFilter);
    EDescription = line("EDescription");
    form->addRow(QStringLiteral("Description"), EDescription);
    CBObjectsIcons = new QComboBox(this);
    CBObjectsIcons->setObjectName(QStringLiteral("CBObjectsIcons"));
    // The image index travels as item data, so list positions and stored values are independent:
    // "Timer" stands at position 4 but stores 25. Without DM the entries have no picture.
    for (const TIconChoice& icon : Icons())
        CBObjectsIcons->addItem(DM ? DM->ImageList16_Object.Icon(icon.ImageIndex) : QIcon(),
                                QString::fromLatin1(icon.Caption), icon.ImageIndex);
    CBObjectsIcons->setMaxVisibleItems(16);
    form->addRow(QStringLiteral("Icon"), CBObjectsIcons);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    right->addLayout(form);
    right->addStretch(1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    right->addLayout(buttons);
    layout->addLayout(right, 2);

    // textEdited fires only for the user's typing, not for setText, so filling the fields in
    // ShowRow does not write back and open an edit. The field name is kept as a bare pointer, so
    // it has to be a string literal.
    const auto edited = [this](QLineEdit* e, const char* field) {
        connect(e, &QLineEdit::textEdited, this,
                [this, field](const QString& text) { vcl::RunHandled(this, [this, field, text] { SetField(field, text); }); });
    };
    edited(EPath, "Folder");
    edited(EIncludeFilter, "IncludeFilter");
    edited(EExcludeFilter, "ExcludeFilter");
    edited(EDescription, "Description");
    // clicked here and activated below also answer the user only, not setChecked or
    // setCurrentIndex.
    connect(CBIncludeSubdir, &QCheckBox::clicked, this,
            [this](bool on) { vcl::RunHandled(this, [this, on] { SetField("IncludeSubdir", on); }); });
    connect(CBObjectsIcons, &QComboBox::activated, this,
            [this](int index) { vcl::RunHandled(this, [this, index] { CBObjectsIconsChange(index); }); });
    connect(btnOpenDialog, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { btnOpenDialogClick(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { vcl::RunHandled(this, [this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A null field means that more than one value changed, such as a move to another row; only
    // then is the icon list set again.
    connect(DS_Files, &db::TDataSource::OnDataChange, this, [this](db::TDataSource*, db::TField* field) {
        if (!field) MT_FilesAfterScroll();
        ShowRow();
    });
    connect(DS_Files, &db::TDataSource::OnStateChange, this, [this] { UpdateButtons(); });
    // The table was attached before these connections existed, so the first display is done by
    // hand.
    ShowRow();
    MT_FilesAfterScroll();
    UpdateButtons();
}

TFrmFileDirectoryEditor::~TFrmFileDirectoryEditor() = default;

void TFrmFileDirectoryEditor::ShowRow()
{
    // An empty table in insert state already has a row to fill in, so its fields are open.
    const bool any = !MT_Files->IsEmpty() || MT_Files->State() != db::dsBrowse;
    const auto show = [this, any](QLineEdit* e, const char* field) {
        const QString text = any ? FieldValue(MT_Files, field).toString() : QString();
        // setText would throw the cursor to the end. While the user types, the table already holds
        // the same text and the field is left alone.
        if (e->text() != text) e->setText(text);
        e->setEnabled(any);
    };
    show(EPath, "Folder");
    show(EIncludeFilter, "IncludeFilter");
    show(EExcludeFilter, "ExcludeFilter");
    show(EDescription, "Description");
    CBIncludeSubdir->setChecked(any && FieldValue(MT_Files, "IncludeSubdir").toBool());
    CBIncludeSubdir->setEnabled(any);
    CBObjectsIcons->setEnabled(any);
}

void TFrmFileDirectoryEditor::UpdateButtons()
{
    const db::TDataSetState state = MT_Files->State();
    // There is something to post only while a row is being edited or inserted.
    tbPost->setEnabled(state == db::dsEdit || state == db::dsInsert);
}

void TFrmFileDirectoryEditor::SetField(const char* Field, const QVariant& Value)
{
    // An empty table that is not inserting has no row to take the value.
    if (MT_Files->IsEmpty() && MT_Files->State() == db::dsBrowse) return;
    // The first change to a row opens the edit; later ones join the edit or insert already open.
    if (MT_Files->State() == db::dsBrowse) MT_Files->Edit();
    MT_Files->FieldByName(QString::fromLatin1(Field))->SetValue(Value);
}

void TFrmFileDirectoryEditor::MT_FilesAfterScroll()
{
    // An empty icon counts as the folder's.
    const int image = MT_Files->IsEmpty() && MT_Files->State() == db::dsBrowse ? 0 : FieldValue(MT_Files, "ImgInd").toInt();
    // An index that is not in the list gives -1, and the combo box then keeps its previous choice.
    const int index = CBObjectsIcons->findData(image);
    if (index >= 0) CBObjectsIcons->setCurrentIndex(index);
}

void TFrmFileDirectoryEditor::CBObjectsIconsChange(int Index)
{
    // Index is -1 when nothing is selected, and there is no image to store.
    if (Index < 0) return;
    SetField("ImgInd", CBObjectsIcons->itemData(Index));
}

void TFrmFileDirectoryEditor::tbAddClick()
{
    // An open edit is posted first, so that its row counts in the search for the largest ID.
    TMemTableEhHelper::PostIfEdit(MT_Files);
    const db::TField* id = MT_Files->FieldByName(kID);
    int largest = 0;
    // The new ID is one above the largest in view: 1, 2 and 7 give 8, and an empty table gives 1.
    for (int row = 0; row < MT_Files->ViewRowCount(); ++row) largest = std::max(largest, MT_Files->RowValue(row, id).toInt());
    // Moving to the first row makes the new one appear at the top.
    MT_Files->First();
    MT_Files->Insert();
    MT_Files->FieldByName(kID)->SetValue(largest + 1);
    // Changes the display only. ImgInd is not written here, and an empty one counts as 0, the same
    // folder icon.
    CBObjectsIcons->setCurrentIndex(0);
    ShowRow();
}

void TFrmFileDirectoryEditor::tbDelClick()
{
    if (MT_Files->IsEmpty() && MT_Files->State() == db::dsBrowse) return;
    if (!UFunc::UserQ(QStringLiteral("Delete selected folder from list?"))) return;
    // A row still being inserted is not in the table yet, so it is cancelled; a posted one is
    // deleted.
    if (MT_Files->State() == db::dsInsert) MT_Files->Cancel();
    else MT_Files->Delete();
}

void TFrmFileDirectoryEditor::tbPostClick()
{
    TMemTableEhHelper::PostIfEdit(MT_Files);
}

void TFrmFileDirectoryEditor::tbUpClick()
{
    Move(-1);
}

void TFrmFileDirectoryEditor::tbDownClick()
{
    Move(1);
}

// Moves the current row by one place, up for -1 and down for 1, by exchanging its Npp with that of
// its neighbour. At either end of the list nothing happens.
void TFrmFileDirectoryEditor::Move(int Direction)
{
    TMemTableEhHelper::PostIfEdit(MT_Files);
    if (MT_Files->IsEmpty()) return;
    // RecNo counts from 1, the view's rows from 0.
    const int current = MT_Files->RecNo() - 1;
    const int neighbour = current + Direction;
    if (neighbour < 0 || neighbour >= MT_Files->ViewRowCount()) return;
    const db::TField* id = MT_Files->FieldByName(kID);
    const db::TField* npp = MT_Files->FieldByName(kNpp);
    // Both lists are read before the first write: a changed Npp may reorder the view, and row
    // numbers would then point at other rows.
    QList<int> ids;
    QList<int> numbers;
    for (int row = 0; row < MT_Files->ViewRowCount(); ++row) {
        ids << MT_Files->RowValue(row, id).toInt();
        numbers << MT_Files->RowValue(row, npp).toInt();
    }
    // Writes one row's number as a complete edit of its own and leaves the table standing on that
    // row.
    const auto setNpp = [this](int rowId, int value) {
        MT_Files->Locate(kID, rowId);
        MT_Files->Edit();
        MT_Files->FieldByName(kNpp)->SetValue(value);
        MT_Files->Post();
    };
    setEnabled(false);
    // Keeps the grid and the fields from following every step between rows; the handler below
    // undoes this and the disabled window if a step fails.
    MT_Files->DisableControls();
    try {
        // Rows sharing a number would not move apart: number them all as shown first.
        if (QSet<int>(numbers.begin(), numbers.end()).size() != numbers.size()) {
            // tbAddClick writes no number and a missing one reads as 0, so two new rows can tie;
            // swapping equal numbers would change nothing.
            for (int i = 0; i < ids.size(); ++i) {
                numbers[i] = i + 1;
                setNpp(ids[i], numbers[i]);
            }
        }
        // With IDs 5, 6, 7 numbered 1, 2, 2 and the last row moving up, the rows first become 1,
        // 2, 3; then 6 gets 3 and 7 gets 2, which gives the order 5, 7, 6.
        setNpp(ids[neighbour], numbers[current]);
        setNpp(ids[current], numbers[neighbour]);
        // Returns to the moved row, so that pressing the button again moves it further.
        MT_Files->Locate(kID, ids[current]);
    } catch (...) {
        MT_Files->EnableControls();
        setEnabled(true);
        throw;
    }
    MT_Files->EnableControls();
    setEnabled(true);
}

void TFrmFileDirectoryEditor::btnOpenDialogClick()
{
    // The chosen path needs a row to go into, so an empty list gets one first.
    if (MT_Files->IsEmpty() && MT_Files->State() == db::dsBrowse) tbAddClick();
    QString path;
    // Leaving the dialog without a path changes no field.
    if (!UFunc::GetPathFromDialog(path)) return;
    SetField("Folder", path);
    ShowRow();
}

void TFrmFileDirectoryEditor::btnOKClick()
{
    // An empty list is a valid result and has nothing to check.
    if (MT_Files->IsEmpty() && MT_Files->State() == db::dsBrowse) {
        accept();
        return;
    }
    // Blanks at the end are cut from this copy only, so a path of nothing but spaces counts as
    // missing while the stored value stays as typed.
    QString folder = FieldValue(MT_Files, "Folder").toString();
    while (folder.endsWith(u' ')) folder.chop(1);
    if (folder.isEmpty()) {
        // The focus is set before the message, because the check relies on ShowError leaving this
        // method by an exception; there is no return before accept().
        EPath->setFocus();
        UFunc::ShowError(QStringLiteral("Please select path."));
    }
    // Only the current row is checked, here as for the path; the other rows are not looked at.
    if (FieldValue(MT_Files, "Description").toString().isEmpty()) {
        EDescription->setFocus();
        UFunc::ShowError(QStringLiteral("Please enter description."));
    }
    accept();
}

// The logon dialog's editing of saved rows: the edit panel with its protection
// levels, New, Edit, Delete, Clone and the type list.

#include "core/UFrmConnections.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolBar>

#include "core/UFunc_Files.h"
#include "core/UFunc_Messages.h"
#include "core/UMainWindow.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/ColorBox.h"

namespace {
// The order pairs each field with the combo box at the same index in the levels arrays of
// SaveEditPanelToDS and TBEditConnectionClick; reordering one list alone would store a level under
// the wrong field.
const char* const kProtectFields[] = {"ProtectDropCommand", "ProtectExecProgWnd", "ProtectExecSQLTestWnd"};
} // namespace

void TFrmConnections::CreatePopupMenu()
{
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    auto add = [this](const char* name, const char* text) {
        auto* a = new QAction(QString::fromLatin1(text), this);
        a->setObjectName(QString::fromLatin1(name));
        PopupMenu->addAction(a);
        return a;
    };
    miConnect = add("miConnect", "Connect");
    miTest = add("miTest", "Test");
    PopupMenu->addSeparator();
    miNew = add("miNew", "New");
    miEdit1 = add("miEdit1", "Edit");
    PopupMenu->addSeparator();
    miDelete = add("miDelete", "Delete");
    PopupMenu->addSeparator();
    miClone = add("miClone", "Clone");
    // Decided at each opening, because rows come and go while the dialog lives. Clone stays
    // visible on an empty list, where CloneConnection returns without doing anything.
    connect(PopupMenu, &QMenu::aboutToShow, this, [this] {
        const bool any = !MT_Connections->IsEmpty();
        miEdit1->setVisible(any);
        miDelete->setVisible(any);
    });
    connect(miConnect, &QAction::triggered, this, [this] { ConnectByGridRow(); });
    connect(miTest, &QAction::triggered, this, [this] { TestConnect(true); });
    connect(miNew, &QAction::triggered, this, [this] { TBNewConnectionClick(); });
    connect(miEdit1, &QAction::triggered, this, [this] { TBEditConnectionClick(); });
    connect(miDelete, &QAction::triggered, this, [this] { TBDelConnectionClick(); });
    connect(miClone, &QAction::triggered, this, [this] { CloneConnection(); });
}

// Builds the panel once and leaves it hidden; the check of SBConnAddProps makes repeated calls
// harmless, so a routine that needs the panel's controls can simply call this first.
void TFrmConnections::CreateEditPanel()
{
    if (SBConnAddProps) return;
    SBConnAddProps = new QWidget(this);
    SBConnAddProps->setObjectName(QStringLiteral("SBConnAddProps"));
    auto* form = new QFormLayout(SBConnAddProps);
    EConnectionNote = new QLineEdit(SBConnAddProps);
    EConnectionNote->setObjectName(QStringLiteral("EConnectionNote"));
    EConnectionNote->setMaxLength(500);
    CBType = new QComboBox(SBConnAddProps);
    CBType->setObjectName(QStringLiteral("CBType"));
    // Editable, so a type that no row uses yet can be typed; after the save
    // UpdateConnTypeListInCBox picks it up from the rows.
    CBType->setEditable(true);
    form->addRow(QStringLiteral("Note"), EConnectionNote);
    form->addRow(QStringLiteral("Type"), CBType);
    ColorBox1 = new vcl::TColorBox(SBConnAddProps);
    ColorBox1->setObjectName(QStringLiteral("ColorBox1"));
    form->addRow(QStringLiteral("Color"), ColorBox1);
    // A row being edited shows its colour at once.
    connect(ColorBox1, &vcl::TColorBox::ColorChanged, this, [this] {
        db::TMemTableEh* t = MT_Connections;
        // Outside an edit or insert the table takes no colour from here; the choice stays in the
        // box until SaveEditPanelToDS writes it.
        if (t->State() != db::dsEdit && t->State() != db::dsInsert) return;
        WriteRowColor();
    });
    // The position in this list is the number stored in the row: 0 for "No", 1 for "Yes", 2 for
    // "Show warning". Inserting or moving an entry would change the meaning of rows already saved.
    const QStringList levels{QStringLiteral("No"), QStringLiteral("Yes"), QStringLiteral("Show warning")};
    auto level = [&](const char* name, const char* caption) {
        auto* cb = new QComboBox(SBConnAddProps);
        cb->setObjectName(QString::fromLatin1(name));
        cb->addItems(levels);
        form->addRow(QString::fromLatin1(caption), cb);
        return cb;
    };
    CBProtectDropCmd = level("CBProtectDropCmd", "Protect UI Drop command");
    CBProtectExecProgCmd = level("CBProtectExecProgCmd", "Protect Execute command in Program Window");
    CBProtectExecSQLTestCmd = level("CBProtectExecSQLTestCmd", "Protect Execute command in SQL and Test Window");
    PanelConnSaveCancelBtn = new QWidget(this);
    PanelConnSaveCancelBtn->setObjectName(QStringLiteral("PanelConnSaveCancelBtn"));
    auto* buttons = new QHBoxLayout(PanelConnSaveCancelBtn);
    BtnConnSave = new QPushButton(QStringLiteral("Save"), PanelConnSaveCancelBtn);
    BtnConnSave->setObjectName(QStringLiteral("BtnConnSave"));
    BtnConnCancel = new QPushButton(QStringLiteral("Cancel"), PanelConnSaveCancelBtn);
    BtnConnCancel->setObjectName(QStringLiteral("BtnConnCancel"));
    // In a QDialog push buttons are auto-default, so without this Enter in one of the fields could
    // press Save or Cancel.
    for (QPushButton* b : {BtnConnSave, BtnConnCancel}) b->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(BtnConnSave);
    buttons->addWidget(BtnConnCancel);
    // Adding the row makes the button panel a child of SBConnAddProps, so it is shown and hidden
    // together with the edit panel.
    form->addRow(PanelConnSaveCancelBtn);
    SBConnAddProps->hide();
    FMainLayout->insertWidget(0, SBConnAddProps, 1);   // before the logon fields, after the grid
    connect(BtnConnSave, &QPushButton::clicked, this, [this] { BtnConnSaveClick(); });
    // Cancel only switches the view back: New and Edit leave the table untouched until
    // BtnConnSaveClick, so there is no row state to undo.
    connect(BtnConnCancel, &QPushButton::clicked, this, [this] { VisibleEditConnMode(false); });

}

// Copies type, note, colour and protection levels into the current row. The table must already be
// in edit or insert state, and posting is left to the caller.
void TFrmConnections::SaveEditPanelToDS()
{
    // Only the panel: making the grid would sort the table in the middle of this edit.
    CreateEditPanel();
    db::TMemTableEh* t = MT_Connections;
    const QString type = CBType->currentText().trimmed();
    // A blank type is stored as null rather than as empty text, and outer blanks are dropped, so "
    // Test " is saved as "Test".
    t->FieldByName(QStringLiteral("type"))->SetValue(type.isEmpty() ? QVariant() : QVariant(type));
    t->FieldByName(QStringLiteral("note"))->SetAsString(EConnectionNote->text());
    WriteRowColor();
    const QComboBox* const levels[] = {CBProtectDropCmd, CBProtectExecProgCmd, CBProtectExecSQLTestCmd};
    // A box without a selection has index -1, which qMax turns into 0, the level "No".
    for (int i = 0; i < 3; ++i)
        t->FieldByName(QString::fromLatin1(kProtectFields[i]))->SetAsInteger(qMax(0, levels[i]->currentIndex()));
}

// No colour is stored as null, which keeps it apart from a colour whose number is 0;
// TBEditConnectionClick reads null back with SetNone.
void TFrmConnections::WriteRowColor()
{
    db::TField* f = MT_Connections->FieldByName(QStringLiteral("RowColor"));
    if (ColorBox1->HasColor()) f->SetAsInteger(ColorBox1->Selected());
    else f->Clear();
}

// Has no check against a second call, unlike CreateEditPanel, so it must run once only; another
// run would replace the pointers with those of a second tool bar.
void TFrmConnections::CreateToolBar()
{
    TBConnBtns = new QToolBar(this);
    TBConnBtns->setObjectName(QStringLiteral("TBConnBtns"));
    auto add = [this](const char* name, const char* text, void (TFrmConnections::*handler)()) {
        QAction* a = TBConnBtns->addAction(QString::fromLatin1(text));
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(QString::fromLatin1(text));
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    TBNewConnection = add("TBNewConnection", "New connection", &TFrmConnections::TBNewConnectionClick);
    TBEditConnection = add("TBEditConnection", "Edit connection", &TFrmConnections::TBEditConnectionClick);
    TBDelConnection = add("TBDelConnection", "Delete connection", &TFrmConnections::TBDelConnectionClick);
    TBeditNewConnection = add("TBeditNewConnection", "Edit New connection", &TFrmConnections::TBeditNewConnectionClick);
}

// Swaps the grid and its tool bar for the edit panel, or back. The logon fields stay and serve as
// the row's own fields during the edit, which is why Connect and the save check box are hidden
// meanwhile.
void TFrmConnections::VisibleEditConnMode(bool Visible)
{
    // Has to come first, since the tool bar, grid and panel pointers are null until they are made.
    CreateRowsPanels();
    TBConnBtns->setVisible(!Visible);
    DBGridConnections->setVisible(!Visible);
    SBConnAddProps->setVisible(Visible);
    CBSaveRec->setVisible(!Visible);
    bConnect->setVisible(!Visible);
}

void TFrmConnections::TBNewConnectionClick()
{
    CreateLogonPages();
    CreateRowsPanels();
    ClearAllFields();
    // Only notes that Save shall append; no row is added to the table yet, so Cancel leaves
    // nothing behind.
    FEditModeInsert = true;
    EConnectionNote->clear();
    for (QComboBox* cb : {CBProtectDropCmd, CBProtectExecProgCmd, CBProtectExecSQLTestCmd}) cb->setCurrentIndex(0);
    VisibleEditConnMode(true);
    EUsername->setFocus();
}

// Unlike TBNewConnectionClick it clears nothing, so the logon already typed becomes the starting
// point of the new row.
void TFrmConnections::TBeditNewConnectionClick()
{
    FEditModeInsert = true;
    VisibleEditConnMode(true);
}

// Loads the current row into the logon fields and the edit panel. The table itself enters edit
// state only in BtnConnSaveClick, which calls Edit instead of Append because FEditModeInsert is
// false.
void TFrmConnections::TBEditConnectionClick()
{
    db::TMemTableEh* t = MT_Connections;
    if (t->IsEmpty()) {
        UFunc::ShowErrorMsg(QStringLiteral("Connection list is empty."));
        return;
    }
    FEditModeInsert = false;
    // This call and the next one make the controls filled below; before them CBDataBaseList,
    // EHost, CBType and ColorBox1 may still be null.
    CreateLogonPages();
    VisibleEditConnMode(true);
    auto str = [t](const char* name) { return t->FieldByName(QString::fromLatin1(name))->AsString(); };
    auto num = [t](const char* name) { return t->FieldByName(QString::fromLatin1(name))->AsInteger(); };
    EUsername->setText(str("username"));
    EPassword->setText(UFunc::DecodePassw(str("password")));
    // The check box is not stored by itself: it is derived from whether the row holds a password.
    CBSavePassword->setChecked(!str("password").isEmpty());
    CBDataBaseList->setCurrentText(str("database"));
    CBConnectMode->setCurrentIndex(USavedConnections::ConnectModeIndex(str("mode")));
    CBType->setCurrentText(str("type"));
    if (t->FieldByName(QStringLiteral("RowColor"))->IsNull()) ColorBox1->SetNone();
    else ColorBox1->SetSelected(num("RowColor"));
    CBDirectMode->setChecked(num("ConnType") == 1);
    EHost->setText(str("Host"));
    EPort->setText(str("Port"));
    // One field serves both kinds of name: SnOrSID 1 marks it as a SID, another value as a service
    // name.
    EServiceName->setText(str("ServiceName"));
    (num("SnOrSID") == 1 ? RBSID : RBServiceName)->setChecked(true);
    EConnectionNote->setText(str("note"));
    QComboBox* const levels[] = {CBProtectDropCmd, CBProtectExecProgCmd, CBProtectExecSQLTestCmd};
    // Stored numbers are forced into the list's range: 7 becomes 2, -1 becomes 0.
    for (int i = 0; i < 3; ++i) levels[i]->setCurrentIndex(qBound(0, num(kProtectFields[i]), 2));
}

void TFrmConnections::BtnConnSaveClick()
{
    db::TMemTableEh* t = MT_Connections;
    // The table has to be in insert or edit state before SaveFromControlToDS sets its fields, and
    // Post must follow before SaveMT saves the rows.
    if (FEditModeInsert) t->Append();
    else t->Edit();
    SaveFromControlToDS();
    t->Post();
    SaveMT();
    // Runs after Post so that a newly typed type is among the rows it reads. The ID test below
    // needs the saved row to be current still after that walk.
    UpdateConnTypeListInCBox();
    // Changed protection levels of the current connection apply at once.
    if (t->FieldByName(QStringLiteral("ID"))->AsInteger() == CurrentDBConnectionID && UMainWindow::Get())
        UMainWindow::Get()->ActiveConnectionSettings.SetSettings();
    VisibleEditConnMode(false);
}

void TFrmConnections::TBDelConnectionClick()
{
    if (MT_Connections->IsEmpty()) {
        UFunc::ShowErrorMsg(QStringLiteral("Connection list is empty."));
        return;
    }
    if (!UFunc::UserQ(QStringLiteral("Do you really want to delete selected record(s)?"))) return;
    // Removes the current row, and SaveMT follows at once so that the saved connections match the
    // table.
    MT_Connections->Delete();
    SaveMT();
}

void TFrmConnections::CloneConnection()
{
    db::TMemTableEh* t = MT_Connections;
    if (t->IsEmpty()) return;
    // The values are collected before Append, because Append makes a new row current and the
    // source row could no longer be read through the fields.
    QVariantMap values;
    for (int i = 0; i < t->FieldCount(); ++i) {
        db::TField* f = t->Fields().Fields(i);
        // Only fields that hold data are copied; calculated or lookup fields get their values from
        // elsewhere.
        if (f->FieldKind() == db::fkData) values.insert(f->FieldName(), f->Value());
    }
    t->Append();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // The new row keeps the table's own key and has not been used yet.
        if (it.key() == QLatin1String("ID") || it.key() == QLatin1String("LastConnection")) continue;
        t->FieldByName(it.key())->SetValue(it.value());
    }
    t->Post();
    SaveMT();
    // The copy is already posted and saved and is opened as an ordinary edit: Save changes the
    // copy instead of adding another row, and Cancel keeps it as it was cloned.
    TBEditConnectionClick();
}

// Puts the three fixed types first, then each further type once, ignoring case: a row with "test"
// adds nothing beside "Test". CBType must exist already.
void TFrmConnections::UpdateConnTypeListInCBox()
{
    QStringList types{QStringLiteral("Development"), QStringLiteral("Test"), QStringLiteral("Production")};
    Connections->ForAllRows([&] {
        db::TMemTableEh* t = MT_Connections;
        for (t->First(); !t->Eof(); t->Next()) {
            const QString v = t->FieldByName(QStringLiteral("type"))->AsString().trimmed();
            if (!v.isEmpty() && !types.contains(v, Qt::CaseInsensitive)) types << v;
        }
    });
    // Refilling the box replaces its text, so the typed text is kept here and put back at the end,
    // even if it is not in the list.
    const QString typed = CBType->currentText();
    CBType->clear();
    CBType->addItems(types);
    CBType->setCurrentText(typed);
}

#pragma once
// "Files Directory Editor": the Files panel's folder list edited in place (the
// panel's MT_Files through DS_Files): a grid of the descriptions, the current
// row's fields beside it, 31 icons to choose from. Add numbers a new row one
// above the largest ID; Up and Down swap the row's Npp with its neighbour's,
// after numbering the rows in shown order when some share a number (new rows
// have 0). OK refuses a row without path or description.

#include <QList>
#include <QString>

#include "core/UBaseForm.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolBar;
namespace db {
class TDataSource;
class TMemTableEh;
}
namespace grid {
class TDBGridEh;
}

class TFrmFileDirectoryEditor : public TBaseForm {
    Q_OBJECT
public:
    explicit TFrmFileDirectoryEditor(db::TMemTableEh* Files, QWidget* owner = nullptr);
    ~TFrmFileDirectoryEditor() override;

    struct TIconChoice {
        const char* Caption;
        int ImageIndex;
    };
    // The icons offered, in the order shown.
    static const QList<TIconChoice>& Icons();

    db::TDataSource* DS_Files;
    QToolBar* ToolBar;
    QAction* tbAdd;
    QAction* tbDel;
    QAction* tbPost;
    QAction* tbUp;
    QAction* tbDown;
    grid::TDBGridEh* DBGridFiles;
    QLineEdit* EPath;
    QPushButton* btnOpenDialog;
    QCheckBox* CBIncludeSubdir;
    QLineEdit* EIncludeFilter;
    QLineEdit* EExcludeFilter;
    QLineEdit* EDescription;
    QComboBox* CBObjectsIcons;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    void tbAddClick();
    void tbDelClick();
    void tbPostClick();
    void tbUpClick();
    void tbDownClick();
    void btnOpenDialogClick();
    void btnOKClick();
    void CBObjectsIconsChange(int Index);
    // Selects the icon of the current row without telling the table.
    void MT_FilesAfterScroll();

private:
    db::TMemTableEh* MT_Files;
    void ShowRow();
    void SetField(const char* Field, const QVariant& Value);
    void Move(int Direction);
    void UpdateButtons();
};

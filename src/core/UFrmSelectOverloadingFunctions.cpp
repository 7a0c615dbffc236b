#include "core/UFrmSelectOverloadingFunctions.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"

TFrmSelectOverloadingFunctions::TFrmSelectOverloadingFunctions(QWidget* owner) : TBaseForm(owner)
{
    setObjectName(QStringLiteral("FrmSelectOverloadingFunctions"));
    setWindowTitle(QStringLiteral("Select Overloading"));
    setWindowFlags(windowFlags() & ~(Qt::WindowContextHelpButtonHint | Qt::WindowMinMaxButtonsHint));
    resize(517, 148);
    MT_SelectOverloading = new db::TMemTableEh(this);
    MT_SelectOverloading->setObjectName(QStringLiteral("MT_SelectOverloading"));
    MT_SelectOverloading->CreateField(QStringLiteral("ID"), db::ftInteger);
    MT_SelectOverloading->CreateField(QStringLiteral("Func"), db::ftString, 1000);
    MT_SelectOverloading->CreateDataSet();
    DS_SelectOverloading = new db::TDataSource(this);
    DS_SelectOverloading->setObjectName(QStringLiteral("DS_SelectOverloading"));
    DS_SelectOverloading->SetDataSet(MT_SelectOverloading);
    DBGridSelectOverloading = new grid::TDBGridEh(this);
    DBGridSelectOverloading->setObjectName(QStringLiteral("DBGridSelectOverloading"));
    DBGridSelectOverloading->SetReadOnly(true);
    DBGridSelectOverloading->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridSelectOverloading->SetDataSource(DS_SelectOverloading);
    grid::TDBGridColumnsEh& cols = DBGridSelectOverloading->Columns();
    cols.BeginUpdate();
    cols.Clear();
    grid::TColumnEh* func = cols.Add();
    func->SetFieldName(QStringLiteral("Func"));
    func->SetWidth(302);
    cols.EndUpdate();
    DBGridSelectOverloading->horizontalHeader()->setMinimumSectionSize(250);
    DBGridSelectOverloading->SetOptions((DBGridSelectOverloading->Options() & ~(grid::dgIndicator | grid::dgEditing))
                                        | grid::dgRowSelect | grid::dgRowLines);
    connect(DBGridSelectOverloading, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    DBGridSelectOverloading->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DBGridSelectOverloading);
}

TFrmSelectOverloadingFunctions::~TFrmSelectOverloadingFunctions() = default;

void TFrmSelectOverloadingFunctions::showEvent(QShowEvent* e)
{
    TBaseForm::showEvent(e);
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    DBGridSelectOverloading->OptimizeAllColsWidth();
    DBGridSelectOverloading->setFocus();
}

bool TFrmSelectOverloadingFunctions::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == DBGridSelectOverloading && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return TBaseForm::eventFilter(watched, e);
}

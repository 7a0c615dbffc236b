// The one-record grid over the same data source as the row grid: its lines,
// the record it follows, edits, its row settings and its look.

#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/grid/DBVertGridEh.h"

using namespace grid;

namespace {

// Puts a row grid and a one-record grid on one data source and checks that moves and edits made
// through either the table or a grid show up on the other side. Most checks read the vertical
// grid's model, where a line has a label cell and a value cell, and find the line by field name.
// Lines made by default follow the table's fields, while lines added in code replace them until
// the defaults are restored. The fixture starts on the first of three records; the picture test
// builds its own table and grid.
class VertGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order of these definitions is the order of the default lines, which the tests
        // compare as whole lists.
        Table.FieldDefs().Add(QStringLiteral("ID"), db::ftInteger);
        Table.FieldDefs().Add(QStringLiteral("NAME"), db::ftString, 30);
        Table.FieldDefs().Add(QStringLiteral("ACTIVE"), db::ftBoolean);
        Table.FieldDefs().Add(QStringLiteral("NOTE"), db::ftMemo);
        Table.CreateDataSet();
        // The records are out of order by both ID and NAME, so a sort by NAME really changes the
        // sequence: Carol, Alice, Bob becomes Alice, Bob, Carol.
        Table.AppendRecord({3, QStringLiteral("Carol"), true, QStringLiteral("first\nsecond")});
        Table.AppendRecord({1, QStringLiteral("Alice"), false, QVariant()});
        Table.AppendRecord({2, QStringLiteral("Bob"), false, QStringLiteral("b")});
        Table.First();
        Source.SetDataSet(&Table);
        Rows = std::make_unique<TDBGridEh>();
        Rows->SetDataSource(&Source);
        Vert = std::make_unique<TDBVertGridEh>();
        Vert->setObjectName(QStringLiteral("DBVertGridTest"));
        Vert->resize(400, 300);
        Vert->SetDataSource(&Source);
        Vert->show();
    }

    // Label and value texts of the grid's lines, as shown.
    QStringList Labels() const
    {
        QStringList out;
        // The count comes from the model, so hidden rows are left out of the result.
        for (int r = 0; r < Vert->model()->rowCount(); ++r)
            out << Vert->model()->index(r, VertGridLabelColumn).data().toString();
        return out;
    }
    QStringList Values() const
    {
        QStringList out;
        for (int r = 0; r < Vert->model()->rowCount(); ++r)
            out << Vert->model()->index(r, VertGridDataColumn).data().toString();
        return out;
    }
    QModelIndex ValueCell(const QString& field) const
    {
        // The line number is worked out anew on each call, because hiding, clearing or restoring
        // rows moves the lines. The field has to have a row in the grid.
        return Vert->model()->index(Vert->ModelRowOf(Vert->Rows().FindFieldRow(field)), VertGridDataColumn);
    }

    // The table and source are declared before the grids, so they are destroyed after them and the
    // grids do not outlive the data they show.
    db::TMemTableEh Table;
    db::TDataSource Source;
    std::unique_ptr<TDBGridEh> Rows;
    std::unique_ptr<TDBVertGridEh> Vert;
};

TEST_F(VertGridTest, ShowsTheCurrentRecordOfTheSharedSourceLineByLine)
{
    EXPECT_EQ(Labels(), (QStringList{"ID", "NAME", "ACTIVE", "NOTE"}));
    // Just the first two values are compared as text; ACTIVE keeps its state in the check role and
    // is tested through that on the next line.
    EXPECT_EQ(Values().mid(0, 2), (QStringList{"3", "Carol"}));
    EXPECT_EQ(ValueCell(QStringLiteral("ACTIVE")).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(ValueCell(QStringLiteral("NOTE")).data().toString(), QStringLiteral("first\nsecond"));
    // Moving in the row grid or in the dataset moves the record shown.
    Rows->setCurrentIndex(Rows->model()->index(2, 0));
    // Model row 2 is the third appended record while no sort is set, hence Bob with ID 2.
    EXPECT_EQ(Values().mid(0, 2), (QStringList{"2", "Bob"}));
    Table.First();
    Table.Next();
    EXPECT_EQ(Values().mid(0, 2), (QStringList{"1", "Alice"}));
    // The lower-case name still finds the NAME row.
    EXPECT_EQ(Vert->CellText(Vert->Rows().FindFieldRow(QStringLiteral("name"))), QStringLiteral("Alice"));
    // Sorting keeps the lines; the shown record is still the current one.
    Vert->Rows().FindFieldRow(QStringLiteral("ID"))->Tag = 7;
    // The tag of 7 marks this particular row object. Had sorting rebuilt the rows, the mark would
    // be gone even though the labels looked the same.
    Table.SetIndexFieldNames(QStringLiteral("NAME"));
    EXPECT_EQ(Vert->Rows().FindFieldRow(QStringLiteral("ID"))->Tag.toInt(), 7);
    // Alice was current before the sort and stays current, though she moves from second place to
    // first.
    EXPECT_EQ(Values().mid(0, 2), (QStringList{"1", "Alice"}));
    // Closed: no values; opened with other fields: lines of the new fields.
    Table.SetIndexFieldNames(QString());
    Table.Close();
    EXPECT_EQ(Vert->model()->rowCount(), 0);
    // The definitions are changed while the table is closed, and CreateDataSet then opens it with
    // the single new field. The default lines must be rebuilt from that field and not keep the
    // four old ones.
    Table.FieldDefs().Clear();
    Table.FieldDefs().Add(QStringLiteral("CODE"), db::ftString, 5);
    Table.CreateDataSet();
    Table.AppendRecord({QStringLiteral("X1")});
    EXPECT_EQ(Labels(), QStringList{"CODE"});
    EXPECT_EQ(Values(), QStringList{"X1"});
}

TEST_F(VertGridTest, EditsGoToTheRecordAndTheRowGridSeesThem)
{
    ASSERT_TRUE(Vert->model()->flags(ValueCell(QStringLiteral("NAME"))) & Qt::ItemIsEditable);
    // Label cells refuse editing even where the value cell beside them accepts it.
    EXPECT_FALSE(Vert->model()->flags(Vert->model()->index(0, VertGridLabelColumn)) & Qt::ItemIsEditable);
    EXPECT_TRUE(Vert->model()->setData(ValueCell(QStringLiteral("NAME")), QStringLiteral("Caroline"), Qt::EditRole));
    EXPECT_EQ(Table.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Caroline"));
    // Column 1 of the row grid is NAME. The new text shows there although the test has not posted
    // the record.
    EXPECT_EQ(Rows->model()->index(0, 1).data().toString(), QStringLiteral("Caroline"));
    // A boolean is written through the check role with a check state, not as text through the edit
    // role.
    EXPECT_TRUE(Vert->model()->setData(ValueCell(QStringLiteral("ACTIVE")), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(Table.FieldByName(QStringLiteral("ACTIVE"))->AsBoolean());

    // Typing into the cell as the user does.
    Vert->setCurrentIndex(ValueCell(QStringLiteral("NAME")));
    // F2 opens the editor of the current cell, so the cell has to be made current first.
    QTest::keyClick(Vert.get(), Qt::Key_F2);
    auto* editor = Vert->viewport()->findChild<QLineEdit*>();
    // The test stops here if no editor opened, since the next lines use the pointer.
    ASSERT_NE(editor, nullptr);
    // Selecting all makes the typed text replace "Caroline"; otherwise it could be added to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Cleo"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits and closes its editor from the event loop.
    QCoreApplication::processEvents();
    // processEvents does not carry out deferred deletes, so they are sent by hand. Without this
    // the old editor could remain a child of the viewport.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Table.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Cleo"));

    // Read-only row, read-only grid, editing off: nothing can be changed.
    struct TCase { const char* What; std::function<void()> Set; std::function<void()> Undo; };
    TFieldRowEh* name = Vert->Rows().FindFieldRow(QStringLiteral("NAME"));
    // Each case switches on one lock and takes it off again, so the three locks are proved one at
    // a time. A case that failed to undo its lock would hide a fault in the next one.
    for (const TCase& c : {TCase{"row", [&] { name->SetReadOnly(true); }, [&] { name->SetReadOnly(false); }},
                           TCase{"grid", [&] { Vert->SetReadOnly(true); }, [&] { Vert->SetReadOnly(false); }},
                           TCase{"options", [&] { Vert->SetOptions(DefaultVertGridOptions & ~dgvhEditing); },
                                 [&] { Vert->SetOptions(DefaultVertGridOptions); }}}) {
        SCOPED_TRACE(c.What);
        c.Set();
        // The flag keeps the view from opening an editor, while setData can be called by code that
        // ignores flags. Both have to refuse.
        EXPECT_FALSE(Vert->model()->flags(ValueCell(QStringLiteral("NAME"))) & Qt::ItemIsEditable);
        EXPECT_FALSE(Vert->model()->setData(ValueCell(QStringLiteral("NAME")), QStringLiteral("Zed"), Qt::EditRole));
        c.Undo();
    }
    EXPECT_EQ(Table.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Cleo"));
}

TEST_F(VertGridTest, RowsInCodeCaptionsHiddenRowsAndRowEnter)
{
    TFieldRowEh* name = Vert->Rows().FindFieldRow(QStringLiteral("NAME"));
    // The caption changes the label alone; the row is still found and reported as NAME further
    // down.
    name->Title().SetCaption(QStringLiteral("Name"));
    Vert->Rows().FindFieldRow(QStringLiteral("NOTE"))->SetVisible(false);
    // The hidden NOTE row gives no line at all, so four labels become three.
    EXPECT_EQ(Labels(), (QStringList{"ID", "Name", "ACTIVE"}));

    int entered = 0;
    QString enteredField;
    // The handler reads SelectedRow, so it also proves that the selection has already changed when
    // the event fires.
    Vert->OnRowEnter = [&](TDBVertGridEh* sender) {
        ++entered;
        enteredField = sender->SelectedRow()->FieldName();
    };
    Vert->SetSelectedRow(name);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(enteredField, QStringLiteral("NAME"));
    // Another column of the same line is no new row.
    Vert->setCurrentIndex(Vert->model()->index(Vert->ModelRowOf(name), VertGridLabelColumn));
    EXPECT_EQ(entered, 1);
    // The key moves from NAME to the next line, ACTIVE, and that is a real change of row.
    QTest::keyClick(Vert.get(), Qt::Key_Down);
    EXPECT_EQ(entered, 2);
    EXPECT_EQ(enteredField, QStringLiteral("ACTIVE"));

    // Rows added in code replace the default ones and stay across reopening.
    Vert->Rows().Clear();
    // The pointer to the earlier NAME row belongs to the set just cleared; from here the test uses
    // the rows that Add returns.
    TFieldRowEh* r = Vert->Rows().Add();
    r->SetFieldName(QStringLiteral("NAME"));
    r->Title().SetCaption(QStringLiteral("Who"));
    TFieldRowEh* missing = Vert->Rows().Add();
    missing->SetFieldName(QStringLiteral("NOPE"));
    EXPECT_EQ(Labels(), (QStringList{"Who", "NOPE"}));
    // Carol is still the current record. A row whose field does not exist keeps its line and shows
    // an empty value.
    EXPECT_EQ(Values(), (QStringList{"Carol", ""}));
    // With no field behind it the line has nowhere to store a value, so it is not editable.
    EXPECT_FALSE(Vert->model()->flags(Vert->model()->index(1, VertGridDataColumn)) & Qt::ItemIsEditable);
    Table.Close();
    Table.Open();
    EXPECT_EQ(Labels(), (QStringList{"Who", "NOPE"}));
    Vert->Rows().RestoreDefault();
    // Restoring drops the added rows and also the earlier settings: the caption is NAME again and
    // the hidden NOTE is back.
    EXPECT_EQ(Labels(), (QStringList{"ID", "NAME", "ACTIVE", "NOTE"}));
}

TEST_F(VertGridTest, LookLabelColumnWidthsAndCellParams)
{
    EXPECT_EQ(Vert->columnWidth(VertGridDataColumn), 200);
    EXPECT_FALSE(Vert->isColumnHidden(VertGridLabelColumn));
    // Masking with the complement clears this one option and leaves the other defaults on.
    Vert->SetOptions(DefaultVertGridOptions & ~dgvhLabelCol);
    EXPECT_TRUE(Vert->isColumnHidden(VertGridLabelColumn));
    Vert->SetOptions(DefaultVertGridOptions);

    QFont bold = Vert->font();
    bold.setBold(true);
    Vert->SetLabelColFont(bold);
    EXPECT_TRUE(Vert->model()->index(0, VertGridLabelColumn).data(Qt::FontRole).value<QFont>().bold());
    Vert->Rows().FindFieldRow(QStringLiteral("ID"))->Title().SetCaption(QStringLiteral("A very long caption for the id"));
    Vert->OptimizeLabelColWidth();
    // The width is measured with the bold font because the labels are drawn in it; the plain font
    // could give a smaller figure. The column may be wider than the text, to leave room for
    // margins.
    EXPECT_GE(Vert->columnWidth(VertGridLabelColumn),
              QFontMetrics(bold).horizontalAdvance(QStringLiteral("A very long caption for the id")));
    Vert->OptimizeColsWidth(30);
    EXPECT_EQ(Vert->columnWidth(VertGridDataColumn), 30);

    Vert->SetColor(Qt::yellow);
    EXPECT_EQ(ValueCell(QStringLiteral("NAME")).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    // The handler is asked per cell and fills in the parameters. It touches the ID row alone, so
    // other rows keep what they had.
    Vert->OnGetCellParams = [](TDBVertGridEh*, TVertGridCellParamsEh& p) {
        if (p.Row->FieldName() == QStringLiteral("ID")) p.FontColor = Qt::red;
    };
    EXPECT_EQ(ValueCell(QStringLiteral("ID")).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // No colour set means an invalid value, not black, so the view falls back on its own palette.
    EXPECT_FALSE(ValueCell(QStringLiteral("NAME")).data(Qt::ForegroundRole).isValid());

    struct TCase { bool Flat; bool Ctl3D; QFrame::Shape Shape; };
    // A flat grid has no frame even with Ctl3D on. When it is not flat, Ctl3D chooses between the
    // panel and the plain box.
    for (const TCase& c : {TCase{true, true, QFrame::NoFrame}, TCase{false, true, QFrame::Panel},
                           TCase{false, false, QFrame::Box}}) {
        Vert->SetFlat(c.Flat);
        Vert->SetCtl3D(c.Ctl3D);
        EXPECT_EQ(Vert->frameShape(), c.Shape);
    }
}

// Stores one real PNG and one run of bytes that is no image, and reads both through the value
// cell: the picture must arrive in the decoration role and its bytes must not leak out as text.
TEST(VertGridPictures, ShowsPicturesAndNoTextForThem)
{
    db::TMemTableEh table;
    table.FieldDefs().Add(QStringLiteral("IMG"), db::ftGraphic);
    table.CreateDataSet();
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    // The buffer writes straight into png, which holds the encoded file once save has run.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    table.AppendRecord({png});
    table.AppendRecord({QByteArray("not a picture")});
    db::TDataSource source;
    source.SetDataSet(&table);
    TDBVertGridEh grid;
    grid.SetDataSource(&source);
    table.First();
    // The index is kept for checks on the first record; after the move a new one is taken.
    const QModelIndex cell = grid.model()->index(0, VertGridDataColumn);
    EXPECT_TRUE(cell.data().toString().isEmpty());
    const QPixmap shown = cell.data(Qt::DecorationRole).value<QPixmap>();
    ASSERT_FALSE(shown.isNull());
    // The picture is 40 pixels high and must be fitted to the line, not make the line grow.
    EXPECT_LE(shown.height(), grid.verticalHeader()->defaultSectionSize());
    table.Next();
    // Bytes that cannot be decoded give an invalid value, so no empty picture is handed to the
    // view.
    EXPECT_FALSE(grid.model()->index(0, VertGridDataColumn).data(Qt::DecorationRole).isValid());
}

} // namespace

// Runs each change of the rows twice from the same start, first plainly and then inside an update
// block, and compares what the grid shows. The plain run is the reference, so no expected texts
// are written out.
TEST_F(VertGridTest, RowsMadeBetweenBeginAndEndUpdateAreTheRowsMadeOneByOne)
{
    const struct {
        const char* What;
        std::function<void(TDBVertGridRowsEh&)> Make;
    } cases[] = {
        {"rows in code with captions and a missing field", [](TDBVertGridRowsEh& rows) {
             rows.Clear();
             // The order differs from that of the fields and NOPE has no field, so both the order
             // of adding and an empty line have to survive the update block.
             for (const char* f : {"NOTE", "NOPE", "ID"}) {
                 TFieldRowEh* r = rows.Add();
                 r->SetFieldName(QLatin1String(f));
                 r->Title().SetCaption(QStringLiteral("Row ") + QLatin1String(f));
             }
         }},
        {"a hidden row and an empty one", [](TDBVertGridRowsEh& rows) {
             rows.Clear();
             rows.Add()->SetFieldName(QStringLiteral("NAME"));
             // This row is left without a field name on purpose.
             rows.Add();
             TFieldRowEh* hidden = rows.Add();
             hidden->SetFieldName(QStringLiteral("ACTIVE"));
             hidden->SetVisible(false);
         }},
        {"the default rows, one hidden", [](TDBVertGridRowsEh& rows) { rows.FindFieldRow(QStringLiteral("ID"))->SetVisible(false); }},
        {"the default rows again", [](TDBVertGridRowsEh& rows) { rows.RestoreDefault(); }},
    };
    // Joins labels, values, line count and the selected field into one string, so a single
    // comparison covers them all. On the first record the default rows begin
    // "ID|NAME|ACTIVE|NOTE|3|Carol". With no selected row the last part is "none".
    const auto shown = [this] {
        const TFieldRowEh* selected = Vert->SelectedRow();
        return (QStringList() << Labels() << Values() << QString::number(Vert->model()->rowCount())
                              << (selected ? selected->FieldName() : QStringLiteral("none")))
            .join(u'|');
    };
    for (const auto& c : cases) {
        // Depth 2 nests the update blocks, so the result must also be right when the first
        // EndUpdate is not the last.
        for (const int depth : {1, 2}) {
            Vert->Rows().RestoreDefault();
            Vert->SetSelectedRow(Vert->Rows().FindFieldRow(QStringLiteral("NAME")));
            c.Make(Vert->Rows());
            const QString oneByOne = shown();
            // The rows and the selection are put back to the same start as before the first run;
            // otherwise the second run would begin with the rows the first one left.
            Vert->Rows().RestoreDefault();
            Vert->SetSelectedRow(Vert->Rows().FindFieldRow(QStringLiteral("NAME")));
            for (int i = 0; i < depth; ++i) Vert->Rows().BeginUpdate();
            c.Make(Vert->Rows());
            for (int i = 0; i < depth; ++i) Vert->Rows().EndUpdate();
            // The strings are converted so that a failure prints readable text.
            EXPECT_EQ(shown().toStdString(), oneByOne.toStdString()) << c.What << ", depth " << depth;
        }
    }
}

// The value editor with big values (a 100 MB BLOB on the HEX page, a 10 MB text on the
// Text page and back, a 6000 x 4000 PNG on the Image page) and the grid dialogs on big
// grids (the drop-down's copy of 500 rows of 50 columns, "Select Visible Columns" on
// 1,000 columns).

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTimer>

#include "Bench.h"
#include "platform/data/MemTableEh.h"
#include "platform/grid/DBGridEh.h"
#include "platform/vcl/HexView.h"
#include "platform/editor/SyntaxMemo.h"
#include "sqlwindows/UFrmDropDownFromGrid.h"
#include "sqlwindows/UFrmValueEditor.h"
#include "framework/UFrmVisibleColumns.h"

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) bench::ReportNote(QStringLiteral("FAILED: %1").arg(QLatin1String(what)));
}

double Since(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

QByteArray& Blob()
{
    static QByteArray bytes = [] {
        QByteArray b(100 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator gen(7);
        gen.fillRange(reinterpret_cast<quint32*>(b.data()), b.size() / 4);
        b[0] = 0;   // no picture, no text
        return b;
    }();
    return bytes;
}

// A 100 MB BLOB shown on the HEX page: from the buffer until the window has painted.
void HexPage()
{
    QElapsedTimer t;
    t.start();
    {
        TFrmValueEditor f;
        f.PCValueEditor->setCurrentWidget(f.TSHEX);
        f.AStream = Blob();
        f.LoadValue();
        f.show();
        QCoreApplication::processEvents();
        Check(f.MPHexEditorEx1->DataSize() == Blob().size(), "every byte on the HEX page");
        bench::ReportNote(QStringLiteral("shown in %1 ms (goal < 1000); memory: the column's growth (goal < 300 MB)").arg(Since(t), 0, 'f', 1));
    }
}

// Peer: the bytes copied once.
void CopyPeer()
{
    QByteArray copy(Blob().constData(), Blob().size());
    bench::Keep(copy.size());
}

QByteArray& Text10()
{
    static QByteArray text = [] {
        QByteArray b;
        b.reserve(10 * 1024 * 1024 + 100);
        int i = 0;
        while (b.size() < 10 * 1024 * 1024) b += "line " + QByteArray::number(i++) + " of a long text value, łódź\n";
        return b;
    }();
    return text;
}

// A 10 MB text on the Text page, then HEX and Text again without edits: the buffer's bytes
// stay where they are.
void TextPage()
{
    TFrmValueEditor f;
    f.AStream = Text10();
    const char* bytes = f.AStream.constData();
    QElapsedTimer t;
    t.start();
    f.OpenValue(false);
    f.show();
    QCoreApplication::processEvents();
    const double openMs = Since(t);
    t.start();
    f.PCValueEditor->setCurrentWidget(f.TSHEX);
    QCoreApplication::processEvents();
    const double hexMs = Since(t);
    t.start();
    f.PCValueEditor->setCurrentWidget(f.TSText);
    QCoreApplication::processEvents();
    const double backMs = Since(t);
    Check(f.AStream.constData() == bytes, "the buffer never copied");
    Check(f.SynMemoText->CharCount() > 10 * 1000 * 1000, "the whole text shown");
    bench::ReportNote(QStringLiteral("Text page %1 ms (goal < 1000), to HEX %2 ms, back to Text %3 ms; buffer %4")
                          .arg(openMs, 0, 'f', 1)
                          .arg(hexMs, 0, 'f', 1)
                          .arg(backMs, 0, 'f', 1)
                          .arg(f.AStream.constData() == bytes ? QStringLiteral("not copied") : QStringLiteral("COPIED")));
}

// Peer: the text decoded from UTF-8 once.
void DecodePeer()
{
    bench::Keep(QString::fromUtf8(Text10()).size());
}

QByteArray& Png()
{
    static QByteArray png = [] {
        QImage image(6000, 4000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) line[x] = qRgb(x % 256, y % 256, (x ^ y) % 256);
        }
        QByteArray b;
        QBuffer buffer(&b);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG", 50);
        return b;
    }();
    return png;
}

// A 6000 x 4000 PNG decoded and shown on the Image page.
void ImagePage()
{
    TFrmValueEditor f;
    f.AStream = Png();
    QElapsedTimer t;
    t.start();
    const bool picture = f.InitImage();
    f.OpenValue(picture);
    f.show();
    QCoreApplication::processEvents();
    Check(picture && f.ShownImage().width() == 6000, "the picture shown");
    bench::ReportNote(QStringLiteral("decoded and shown in %1 ms (PNG of %2 MB)").arg(Since(t), 0, 'f', 1).arg(double(Png().size()) / 1e6, 0, 'f', 1));
}

// Peer: Qt's reader alone.
void ImagePeer()
{
    QBuffer buffer(&Png());
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    bench::Keep(reader.read().width());
}

// The parent rows of a foreign key: 500 rows of 50 columns of several kinds.
db::TMemTableEh& Parents()
{
    static db::TMemTableEh* t = [] {
        auto* m = new db::TMemTableEh;
        for (int c = 0; c < 50; ++c) {
            const QString name = QStringLiteral("C%1").arg(c);
            switch (c % 4) {
            case 0: m->FieldDefs().Add(name, db::ftOraNumber); break;
            case 1: m->FieldDefs().Add(name, db::ftString, 100); break;
            case 2: m->FieldDefs().Add(name, db::ftDateTime); break;
            default: m->FieldDefs().Add(name, db::ftFloat); break;
            }
        }
        m->CreateDataSet();
        const QDateTime day(QDate(2024, 1, 1), QTime(0, 0));
        for (int r = 0; r < 500; ++r) {
            QVariantList row;
            for (int c = 0; c < 50; ++c) {
                switch (c % 4) {
                case 0: row << QString::number(r * 100 + c); break;
                case 1: row << QStringLiteral("value %1 of column %2").arg(r).arg(c); break;
                case 2: row << day.addDays(r); break;
                default: row << double(r) / 7.0; break;
                }
            }
            m->AppendRecord(row);
        }
        return m;
    }();
    return *t;
}

void DropDown()
{
    TFrmDropDownFromGrid dd;
    QElapsedTimer t;
    t.start();
    dd.LoadDataSet(&Parents());
    const double ms = Since(t);
    Check(dd.MT_DS_DD->RecordCount() == 500, "500 rows copied");
    bench::ReportNote(QStringLiteral("LoadDataSet %1 ms (goal < 100)").arg(ms, 0, 'f', 1));
}

// Peer: the same values read row by row into a vector.
void DropDownPeer()
{
    db::TMemTableEh& p = Parents();
    QList<QVariant> values;
    values.reserve(500 * 50);
    for (int r = 0; r < p.ViewRowCount(); ++r)
        for (int c = 0; c < 50; ++c) values << p.RowValue(r, p.Fields()[c]);
    bench::Keep(values.size());
}

// A grid of 1,000 columns: from the call until OK has applied the choice.
void VisibleColumns()
{
    db::TMemTableEh table;
    for (int c = 0; c < 1000; ++c) table.FieldDefs().Add(QStringLiteral("COLUMN_%1").arg(999 - c), db::ftString, 10);
    table.CreateDataSet();
    db::TDataSource source;
    source.SetDataSet(&table);
    grid::TDBGridEh grid;
    grid.SetDataSource(&source);
    QTimer::singleShot(0, [] {
        if (auto* f = qobject_cast<TFrmVisibleColumns*>(QApplication::activeModalWidget())) {
            f->CBChooseAll->click();
            f->CBChooseAll->click();
            f->btnOK->click();
        }
    });
    QElapsedTimer t;
    t.start();
    const bool ok = UFrmVisibleColumns::ShowSelectVisibleColumnsDlg(&grid);
    const double ms = Since(t);
    Check(ok && !grid.Columns()[0]->Visible(), "the choice applied");
    bench::ReportNote(QStringLiteral("opened, all ticked and cleared, applied in %1 ms (goal < 200)").arg(ms, 0, 'f', 1));
}

// Peer: the columns' captions sorted.
void VisibleColumnsPeer()
{
    QStringList names;
    for (int c = 0; c < 1000; ++c) names << QStringLiteral("COLUMN_%1").arg(c);
    names.sort();
    bench::Keep(names.size());
}

const bench::TRegister rHex("value editor: a 100 MB BLOB on the HEX page (peer: the bytes copied once)", HexPage, CopyPeer,
                            [] { Blob(); });
const bench::TRegister rText("value editor: a 10 MB text on the Text page, to HEX and back (peer: the text decoded)", TextPage,
                             DecodePeer, [] { Text10(); });
const bench::TRegister rImage("value editor: a 6000 x 4000 PNG on the Image page (peer: Qt's PNG reader)", ImagePage, ImagePeer,
                              [] { Png(); });
const bench::TRegister rDropDown("grid drop-down: LoadDataSet of 500 rows of 50 columns (peer: the values read into a list)",
                                 DropDown, DropDownPeer, [] { Parents(); });
const bench::TRegister rVisible("Select Visible Columns on 1,000 columns (peer: the captions sorted)", VisibleColumns,
                                VisibleColumnsPeer);

} // namespace

#include <QBuffer>
#include <QDialog>
#include <QListWidget>
#include <QMainWindow>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

#include "core/UBaseForm.h"
#include "core/UColorfulPanelIg.h"
#include "core/UDisabledImages.h"
#include "core/UFrmList.h"
#include "core/UGraphicFormats.h"
#include "core/UMyDictionary.h"
#include "core/UQuickSort.h"
#include "core/URotateBitmap.h"
#include "support/ScriptedUI.h"

static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// ---------------------------------------------------------------- execution indicator

TEST(ColorfulPanel, HalvesColourAndHint)
{
    struct TCase {
        const char* Name;
        std::function<void(TColorfulPanelIg&)> Set;
        QColor Left, Right;
        QString Hint;
    };
    const QColor black(Qt::black), red(Qt::red), blue(Qt::blue), yellow(Qt::yellow);
    const TCase cases[] = {
        {"Plain", [](TColorfulPanelIg&) {}, black, black, ""},
        {"SaveAndCompile", [](TColorfulPanelIg& p) { p.SetNeedSave(true); p.SetNeedCompile(true); }, blue, yellow,
         "Need Save\r\nNeed Compile"},
        {"SaveOnly", [](TColorfulPanelIg& p) { p.SetNeedSave(true); }, black, yellow, "Need Save"},
        {"CompileOnly", [](TColorfulPanelIg& p) { p.SetNeedCompile(true); }, blue, black, "Need Compile"},
        {"ExecutingHidesTheHalves",
         [](TColorfulPanelIg& p) { p.SetNeedSave(true); p.SetNeedCompile(true); p.SetStateIg(cpsExecuting); }, red,
         red, "Executing...\r\nNeed Save"},
        {"BackFromExecuting",
         [](TColorfulPanelIg& p) { p.SetStateIg(cpsExecuting); p.SetNeedCompile(true); p.SetStateIg(cpsBasic); },
         blue, black, "Need Compile"},
        {"MarksCleared",
         [](TColorfulPanelIg& p) { p.SetNeedSave(true); p.SetNeedCompile(true); p.SetNeedSave(false); p.SetNeedCompile(false); },
         black, black, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TColorfulPanelIg panel;
        panel.resize(18, 10);
        c.Set(panel);
        const QImage img = panel.grab().toImage();
        // The border between the halves is at 18 / 2 - 2 = 7.
        EXPECT_EQ(img.pixelColor(6, 5), c.Left);
        EXPECT_EQ(img.pixelColor(7, 5), c.Right);
        EXPECT_EQ(img.pixelColor(17, 9), c.Right);
        EXPECT_EQ(panel.toolTip(), c.Hint);
    }
}

// ---------------------------------------------------------------- number list dialog

TEST(FrmList, TicksTheGivenNumbersAndReturnsTheTicked)
{
    struct TCase {
        const char* Name;
        QString Text;
        int From, To;
        bool Zeros;
        std::function<void(QListWidget*)> Act;   // what the user does before OK; null: Cancel
        QStringList Items;                       // listed ("" = not checked)
        bool Result;
        QString After;
    };
    auto none = [](QListWidget*) {};
    QStringList oneToTwelve;
    for (int i = 1; i <= 12; ++i) oneToTwelve << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    const TCase cases[] = {
        {"PaddedMonths", "3,11", 1, 12, true, none, oneToTwelve, true, "03, 11"},
        {"ListOrderAndBlanks", "11 3,  5", 1, 12, false, none, {}, true, "3, 5, 11"},
        {"PaddedPartMatchesUnpaddedOnlyWithZeros", "03,7", 1, 12, false, none, {}, true, "7"},
        {"UserTicksOneMore", "2", 0, 3, false,
         [](QListWidget* l) {
             l->setCurrentRow(0);
             QTest::keyClick(l, Qt::Key_Space);
         },
         {"0", "1", "2", "3"}, true, "0, 2"},
        {"NothingTicked", "", 1, 3, false, none, {"1", "2", "3"}, true, ""},
        {"EmptyRange", "5", 5, 1, false, none, {"<none>"}, true, ""},
        {"CancelKeepsTheText", "3, 4", 1, 5, false, nullptr, {}, false, "3, 4"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        testsupport::TScriptedUI ui;
        QStringList items;
        ui.OnDialog([&](QDialog* d) {
            auto* list = d->findChild<QListWidget*>(QStringLiteral("CLB_List"));
            for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
            if (list->count() == 0) items << QStringLiteral("<none>");
            if (!c.Act) {
                QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("btnCancel")), Qt::LeftButton);
                return;
            }
            c.Act(list);
            QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("btnOK")), Qt::LeftButton);
        });
        QString text = c.Text;
        EXPECT_EQ(UFrmList::ShowFrmListDigInterval(text, c.From, c.To, c.Zeros), c.Result);
        EXPECT_EQ(text, c.After);
        if (!c.Items.isEmpty()) {
            EXPECT_EQ(items, c.Items);
        }
        EXPECT_EQ(ui.Last().Caption, QStringLiteral("List"));
    }
}

// The names picker: items named by the text (ignoring case, a month also by its number) are
// ticked and kept as written; what names no item is listed after them, ticked, and kept.
TEST(FrmList, TicksTheNamedItemsAndKeepsWhatNamesNone)
{
    const QStringList months{"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const QStringList days{"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};
    struct TCase {
        const char* Name;
        QString Text;
        bool Months;                             // else the week days
        std::function<void(QListWidget*)> Act;   // before OK; null: Cancel
        QStringList Ticked;                      // the ticked entries listed
        int Listed;
        bool Result;
        QString After;
    };
    auto none = [](QListWidget*) {};
    auto untickFirst = [](QListWidget* l) {
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->checkState() == Qt::Checked) {
                l->item(i)->setCheckState(Qt::Unchecked);
                return;
            }
    };
    const TCase cases[] = {
        {"MonthsByName", "mar,JAN", true, none, {"JAN", "mar"}, 12, true, "JAN, mar"},
        {"MonthsByNumber", "12, 2", true, none, {"2", "12"}, 12, true, "2, 12"},
        {"MonthNumberOutOfRangeKept", "13", true, none, {"13"}, 13, true, "13"},
        {"DaysWithTheirPlaceKept", "MON,-1FRI", false, none, {"MON", "-1FRI"}, 8, true, "MON, -1FRI"},
        {"UntickedGoes", "TUE,-1FRI", false, untickFirst, {"TUE", "-1FRI"}, 8, true, "-1FRI"},
        {"UserTicksADay",
         "",
         false,
         [](QListWidget* l) {
             l->setCurrentRow(4);
             QTest::keyClick(l, Qt::Key_Space);
         },
         {},
         7,
         true,
         "FRI"},
        {"NothingTicked", "", true, none, {}, 12, true, ""},
        {"CancelKeepsTheText", "JAN", true, nullptr, {"JAN"}, 12, false, "JAN"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        testsupport::TScriptedUI ui;
        QStringList ticked;
        int listed = 0;
        ui.OnDialog([&](QDialog* d) {
            auto* list = d->findChild<QListWidget*>(QStringLiteral("CLB_List"));
            listed = list->count();
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->checkState() == Qt::Checked) ticked << list->item(i)->text();
            if (!c.Act) {
                QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("btnCancel")), Qt::LeftButton);
                return;
            }
            c.Act(list);
            QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("btnOK")), Qt::LeftButton);
        });
        QString text = c.Text;
        EXPECT_EQ(UFrmList::ShowFrmListNames(text, c.Months ? months : days, c.Months), c.Result);
        EXPECT_EQ(text, c.After);
        EXPECT_EQ(ticked, c.Ticked);
        EXPECT_EQ(listed, c.Listed);
        EXPECT_EQ(ui.PendingAnswers(), 0);
    }
}

// The choice: the current item on OK or a double click; nothing on Cancel or without one.
TEST(FrmList, ChoosesOneItem)
{
    struct TCase {
        const char* Name;
        QString Choice;
        std::function<void(QDialog*, QListWidget*)> Act;
        bool Result;
        QString After;
        QString Current;   // when the dialog opened
    };
    auto ok = [](QDialog* d, QListWidget*) { QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("btnOK")), Qt::LeftButton); };
    const TCase cases[] = {
        {"OkKeepsTheGivenOne", "B", ok, true, "B", "B"},
        {"AnotherChosen", "B",
         [](QDialog* d, QListWidget* l) {
             l->setCurrentRow(2);
             QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("btnOK")), Qt::LeftButton);
         },
         true, "C", "B"},
        {"DoubleClick", "",
         [](QDialog*, QListWidget* l) {
             // A view takes a double click on the item the press was on.
             const QRect r = l->visualItemRect(l->item(0));
             QTest::mousePress(l->viewport(), Qt::LeftButton, {}, r.center());
             QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, r.center());
         },
         true, "A", ""},
        {"OkWithoutACurrentItem", "Z", ok, false, "Z", ""},
        {"Cancel", "A", [](QDialog* d, QListWidget*) { QTest::mouseClick(d->findChild<QWidget*>(QStringLiteral("btnCancel")), Qt::LeftButton); },
         false, "A", "A"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        testsupport::TScriptedUI ui;
        QString current, caption;
        ui.OnDialog([&](QDialog* d) {
            caption = d->windowTitle();
            auto* list = d->findChild<QListWidget*>(QStringLiteral("CLB_List"));
            current = list->currentItem() ? list->currentItem()->text() : QString();
            c.Act(d, list);
        });
        QString choice = c.Choice;
        EXPECT_EQ(UFrmList::ShowFrmListChoice(choice, {"A", "B", "C"}, QStringLiteral("Pick one")), c.Result);
        EXPECT_EQ(choice, c.After);
        EXPECT_EQ(current, c.Current);
        EXPECT_EQ(caption, QStringLiteral("Pick one"));
        EXPECT_EQ(ui.PendingAnswers(), 0);
    }
}

// ---------------------------------------------------------------- rotation

TEST(RotateBitmap, TurnsAboutTheCentre)
{
    // 4 x 2, red in the upper-left pixel, blue in the lower-right one, white elsewhere.
    QImage src(4, 2, QImage::Format_RGB32);
    src.fill(Qt::white);
    src.setPixelColor(0, 0, Qt::red);
    src.setPixelColor(3, 1, Qt::blue);
    struct TCase {
        const char* Name;
        float Angle;
        bool Adjust;
        QSize Size;
        QPoint Red, Blue;
    };
    const float quarter = float(M_PI / 2);
    const TCase cases[] = {
        {"QuarterClockwise", quarter, true, QSize(2, 4), QPoint(1, 0), QPoint(0, 3)},
        {"QuarterCounterClockwise", -quarter, true, QSize(2, 4), QPoint(0, 3), QPoint(1, 0)},
        {"HalfTurn", float(M_PI), true, QSize(4, 2), QPoint(3, 1), QPoint(0, 0)},
        {"NoTurn", 0.0f, false, QSize(4, 2), QPoint(0, 0), QPoint(3, 1)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QImage img = src;
        URotateBitmap::RotateBitmap(img, c.Angle, c.Adjust, Qt::green);
        EXPECT_EQ(img.size(), c.Size);
        EXPECT_EQ(img.pixelColor(c.Red), QColor(Qt::red));
        EXPECT_EQ(img.pixelColor(c.Blue), QColor(Qt::blue));
    }
}

TEST(RotateBitmap, UncoveredPartsGetTheBackground)
{
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QImage cut = img;
    URotateBitmap::RotateBitmap(img, float(M_PI / 4), true, Qt::green);
    EXPECT_EQ(img.size(), QSize(28, 28));
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(img.pixelColor(14, 14), QColor(Qt::white));

    // Without AdjustSize the size stays and the corners are cut off.
    URotateBitmap::RotateBitmap(cut, float(M_PI / 4), false, QColor());
    EXPECT_EQ(cut.size(), QSize(20, 20));
    EXPECT_EQ(cut.pixelColor(0, 0).alpha(), 0);

    QImage empty;
    URotateBitmap::RotateBitmap(empty, 1.0f, true, Qt::green);
    EXPECT_TRUE(empty.isNull());
}

// ---------------------------------------------------------------- picture signatures

TEST(GraphicFormats, RecognisesTheSignatureWithoutMovingTheStream)
{
    auto pad = [](QByteArray b, int size) { return b + QByteArray(qMax(0, size - int(b.size())), '\0'); };
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        int Start;
        int Format;
    };
    const TCase cases[] = {
        {"JPEG", QByteArray::fromHex("FFD8FFE0"), 0, 1},
        {"PNG", pad(QByteArray::fromHex("89504E470D0A1A0A"), 16), 0, 2},
        {"PNGShort", QByteArray::fromHex("89504E470D0A1A"), 0, 0},
        {"BMP", QByteArray("BM\x36\0", 4), 0, 3},
        {"TiffLittleEndian", pad(QByteArray::fromHex("49492A0008000000"), 16), 0, 4},
        {"TiffBigEndian", pad(QByteArray::fromHex("4D4D002A00000008"), 16), 0, 4},
        {"TiffOffsetBeyondTheEnd", pad(QByteArray::fromHex("49492A0010000000"), 16), 0, 0},
        {"TiffWrongVersion", pad(QByteArray::fromHex("49492B0008000000"), 16), 0, 0},
        {"TiffOnlyHeader", QByteArray::fromHex("49492A0004000000"), 0, 0},
        {"GifOnlySixBytes", "GIF89a", 0, 0},
        {"GifLowerCase", pad("gif89a", 23), 0, 5},
        {"GifExactly22Left", pad("GIF89a", 22), 0, 0},
        {"AfterAPrefix", "xx" + pad(QByteArray::fromHex("89504E470D0A1A0A"), 16), 2, 2},
        {"PrefixIsNotThePicture", "xx" + QByteArray::fromHex("FFD8"), 0, 0},
        {"Empty", QByteArray(), 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QByteArray data = c.Bytes;
        QBuffer buf(&data);
        ASSERT_TRUE(buf.open(QIODevice::ReadOnly));
        buf.seek(c.Start);
        EXPECT_EQ(UGraphicFormats::GetImgFormatFromStream(buf), c.Format);
        EXPECT_EQ(buf.pos(), c.Start);
    }
}

// ---------------------------------------------------------------- disabled images

TEST(DisabledImages, GreysEveryImageAndKeepsTheKeyTransparent)
{
    EXPECT_EQ(UDisabledImages::ConvertColor(QColor(0x7D, 0x16, 0x00)), QColor(120, 120, 120));
    EXPECT_EQ(UDisabledImages::ConvertColor(Qt::white), QColor(223, 223, 223));
    EXPECT_EQ(UDisabledImages::ConvertColor(Qt::black), QColor(96, 96, 96));

    QImage a(4, 4, QImage::Format_ARGB32);
    a.fill(Qt::transparent);
    a.setPixelColor(0, 0, Qt::red);
    a.setPixelColor(1, 0, Qt::white);
    a.setPixelColor(2, 0, QColor(48, 48, 48));   // its grey is the key's grey
    QImage b(2, 2, QImage::Format_ARGB32);       // smaller than the list's size
    b.fill(Qt::black);
    const QList<QPixmap> out =
        UDisabledImages::CreateDisabledImageList({QPixmap::fromImage(a), QPixmap::fromImage(b)}, QSize(4, 4));
    ASSERT_EQ(out.size(), 2);
    const QImage ga = out[0].toImage(), gb = out[1].toImage();
    EXPECT_EQ(ga.size(), QSize(4, 4));
    EXPECT_EQ(ga.pixelColor(0, 0), QColor(138, 138, 138));
    EXPECT_EQ(ga.pixelColor(1, 0), QColor(223, 223, 223));
    EXPECT_EQ(ga.pixelColor(2, 0).alpha(), 0);
    EXPECT_EQ(ga.pixelColor(3, 3).alpha(), 0);   // was transparent
    EXPECT_EQ(gb.size(), QSize(4, 4));
    EXPECT_EQ(gb.pixelColor(1, 1), QColor(96, 96, 96));
    EXPECT_EQ(gb.pixelColor(3, 3).alpha(), 0);   // outside the smaller image
    EXPECT_TRUE(UDisabledImages::CreateDisabledImageList({}, QSize(16, 16)).isEmpty());
}

// ---------------------------------------------------------------- dictionary and sort

TEST(MyDictionary, CaseInsensitiveAndFirstValueWins)
{
    TMyDictionary d;
    d.Add(QStringLiteral("Key"), QStringLiteral("first"));
    d.Add(QStringLiteral("KEY"), QStringLiteral("second"));
    EXPECT_EQ(d.Count(), 1);
    QString v;
    EXPECT_TRUE(d.TryGetValue(QStringLiteral("key"), v));
    EXPECT_EQ(v, QStringLiteral("first"));

    QString untouched = QStringLiteral("keep");
    EXPECT_FALSE(d.TryGetValue(QStringLiteral("other"), untouched));
    EXPECT_EQ(untouched, QStringLiteral("keep"));

    // Keys added out of order are all found again (the search relies on the order).
    const QStringList keys = {"m", "B", "z", "a", "Y", "c", "x_1", "X_0", "", "b2"};
    for (const QString& k : keys) d.Add(k, QStringLiteral("v") + k);
    EXPECT_EQ(d.Count(), 1 + keys.size());
    for (const QString& k : keys) {
        QString value;
        EXPECT_TRUE(d.TryGetValue(k.toUpper(), value)) << k.toStdString();
        EXPECT_EQ(value, QStringLiteral("v") + k);
    }
    d.Clear();
    EXPECT_EQ(d.Count(), 0);
    EXPECT_FALSE(d.TryGetValue(QStringLiteral("key"), v));
}

TEST(QuickSort, SortsInPlaceAscending)
{
    QList<QList<qint32>> cases = {
        {}, {5}, {2, 1}, {3, 1, 2}, {5, 5, 1, 5, 5}, {INT_MAX, -1, INT_MIN, 0, INT_MAX},
    };
    QList<qint32> descending, random;
    for (int i = 300; i > 0; --i) descending << i;
    std::mt19937 gen(7);
    for (int i = 0; i < 2000; ++i) random << qint32(gen() % 100) - 50;
    cases << descending << random;
    for (QList<qint32> values : cases) {
        QList<qint32> expected = values;
        std::sort(expected.begin(), expected.end());
        UQuickSort::qSort(values);
        EXPECT_EQ(values, expected);
    }
}

// ---------------------------------------------------------------- dialog base

TEST(BaseForm, MinimisingAModalDialogMinimisesTheProgram)
{
    testsupport::TScriptedUI ui;
    QMainWindow main;
    main.show();
    TBaseForm modeless;
    modeless.show();
    modeless.setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(main.isMinimized()) << "only a modal dialog takes the program with it";

    TBaseForm dlg;
    bool mainMinimised = false;
    ui.OnDialog([&](QDialog* d) {
        d->setWindowState(Qt::WindowMinimized);
        mainMinimised = main.isMinimized();
        d->done(vcl::mrOk);
    });
    EXPECT_EQ(vcl::UI().ExecDialog(&dlg), vcl::mrOk);
    EXPECT_TRUE(mainMinimised);
}

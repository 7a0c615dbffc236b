// DBF files read and edited in place: fixtures made by python3-dbf in each test, edits read
// back by python3-dbfread and shapelib's dbfdump; damaged files, a short file, a missing memo
// file, code pages and the lock.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include "platform/data/DbfFile.h"
#include "platform/data/DbfTable.h"

namespace {

using db::TDbfFile;

QString RunProgram(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    if (exitCode) *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

// Debian's interpreter, which has python3-dbf and python3-dbfread.
QString Python(const QString& script, const QStringList& args = {})
{
    return RunProgram(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-W"), QStringLiteral("ignore"), QStringLiteral("-c"), script} + args);
}

QByteArray Bytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class DbfFile : public ::testing::Test {
protected:
    QString File(const QString& name) const { return Dir.path() + u'/' + name; }

    // A table of every kind made by python3-dbf: dbType "db3" (memo .dbt) or "fp" (memo .fpt).
    QString MakeFixture(const QString& name, const QString& dbType, const QString& codepage = QStringLiteral("cp1252"))
    {
        const QString file = File(name);
        const QString out = Python(QStringLiteral(
            "import dbf, datetime, sys\n"
            "t = dbf.Table(sys.argv[1], 'NAME C(25); AMOUNT N(10,2); QTY N(10,0); BORN D; OK L; NOTE M; TENCHARSNM C(10)',"
            " dbf_type=sys.argv[2], codepage=sys.argv[3])\n"
            "t.open(dbf.READ_WRITE)\n"
            "t.append(('Ann', 12.5, 3, datetime.date(2020, 1, 2), True, 'first memo\\r\\nline two', 'ten'))\n"
            "t.append(('Bob  Smith', -7.25, 0, None, False, '', ''))\n"
            "t.append(('gone', 1, 1, datetime.date(1999, 12, 31), None, 'deleted memo', 'x'))\n"
            "t.append(('Zed', 1234567.89, 42, datetime.date(2024, 2, 29), True, 'z' * 700, 'last'))\n"
            "dbf.delete(t[2])\n"
            "t.close()\n"), {file, dbType, codepage});
        EXPECT_TRUE(QFile::exists(file)) << out.toStdString();
        return file;
    }
    // The records python3-dbfread reads (deleted ones left out), each as JSON text.
    static QString DbfRead(const QString& file, const QString& encoding = QStringLiteral("cp1252"))
    {
        return Python(QStringLiteral(
                          "import dbfread, sys, json\n"
                          "t = dbfread.DBF(sys.argv[1], encoding=sys.argv[2], char_decode_errors='strict')\n"
                          "print(json.dumps([[str(v) if v is not None else None for v in r.values()] for r in t]))\n"),
                      {file, encoding})
            .trimmed();
    }

    QTemporaryDir Dir;
};

TEST_F(DbfFile, ReadsFieldsRecordsDeletedFlagsAndMemosOfBothMemoKinds)
{
    for (const char* kind : {"db3", "fp"}) {
        SCOPED_TRACE(kind);
        const QString file = MakeFixture(QStringLiteral("kinds_%1.dbf").arg(QLatin1String(kind)), QLatin1String(kind));
        TDbfFile t;
        t.Open(file);
        ASSERT_EQ(t.Fields().size(), 7u);
        const struct { const char* Name; char Type; int Width, Decimals; } fields[] = {
            {"NAME", 'C', 25, 0}, {"AMOUNT", 'N', 10, 2}, {"QTY", 'N', 10, 0}, {"BORN", 'D', 8, 0},
            {"OK", 'L', 1, 0},    {"NOTE", 'M', 10, 0},   {"TENCHARSNM", 'C', 10, 0}};
        for (size_t i = 0; i < 7; ++i) {
            const db::TDbfFileField& f = t.Fields()[i];
            EXPECT_EQ(f.Name, QLatin1String(fields[i].Name));
            EXPECT_EQ(f.Type, fields[i].Type) << fields[i].Name;
            if (f.Type != 'M') {
                EXPECT_EQ(f.Width, fields[i].Width) << fields[i].Name;
            }
            EXPECT_EQ(f.Decimals, fields[i].Decimals) << fields[i].Name;
        }
        EXPECT_EQ(t.RecordCount(), 4);
        EXPECT_EQ(t.DeletedCount(), 1);
        EXPECT_TRUE(t.IsDeleted(2));
        EXPECT_FALSE(t.IsDeleted(3));
        EXPECT_TRUE(t.Warnings().isEmpty());
        EXPECT_EQ(t.Value(0, 0), QVariant(QStringLiteral("Ann")));
        EXPECT_EQ(t.Value(1, 0), QVariant(QStringLiteral("Bob  Smith")));   // inner blanks kept
        EXPECT_EQ(t.Value(0, 1), QVariant(QStringLiteral("12.50")));
        EXPECT_EQ(t.Value(3, 1), QVariant(QStringLiteral("1234567.89")));
        EXPECT_EQ(t.Value(1, 2), QVariant(QStringLiteral("0")));
        EXPECT_EQ(t.Value(0, 3), QVariant(QDate(2020, 1, 2)));
        EXPECT_TRUE(t.Value(1, 3).isNull());
        EXPECT_EQ(t.Value(0, 4), QVariant(true));
        EXPECT_EQ(t.Value(1, 4), QVariant(false));
        EXPECT_TRUE(t.Value(2, 4).isNull());
        EXPECT_EQ(t.Value(0, 5), QVariant(QStringLiteral("first memo\r\nline two")));
        EXPECT_EQ(t.Value(3, 5), QVariant(QString(700, u'z')));
        EXPECT_EQ(t.Value(2, 5), QVariant(QStringLiteral("deleted memo")));
        EXPECT_EQ(t.Value(0, 6), QVariant(QStringLiteral("ten")));
    }
}

TEST_F(DbfFile, DamagedFilesAreRefusedAndLeftUntouched)
{
    const QString good = MakeFixture(QStringLiteral("good.dbf"), QStringLiteral("db3"));
    const QByteArray bytes = Bytes(good);
    ASSERT_GT(bytes.size(), 100);
    QByteArray unterminated = bytes;
    unterminated[32 + 32 * 7] = ' ';   // after the seven field descriptors
    const struct {
        const char* Name;
        QByteArray Content;
        const char* What;
    } cases[] = {
        {"zero bytes", QByteArray(), "the file is empty"},
        {"a version byte no DBF has", QByteArray(1, '\x42') + bytes.mid(1), "the version byte 0x42 is no DBF's"},
        {"a record length that is not the fields' sum", bytes.left(10) + QByteArray("\x50\x00", 2) + bytes.mid(12),
         "the record length 80 is not the fields' sum 75"},
        {"no field terminator", unterminated, "the field descriptors have no terminator"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = File(QStringLiteral("damaged.dbf"));
        Write(file, c.Content);
        TDbfFile t;
        try {
            t.Open(file);
            ADD_FAILURE() << "opened";
        } catch (const TDbfFile::EDamaged& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("File is damaged: ") + file + QStringLiteral(": ") + QLatin1String(c.What));
        }
        EXPECT_FALSE(t.IsOpen());
        EXPECT_EQ(Bytes(file), c.Content);
    }
}

TEST_F(DbfFile, ACountBeyondTheFileGivesTheWholeRecordsReadOnly)
{
    const QString file = MakeFixture(QStringLiteral("short.dbf"), QStringLiteral("db3"));
    QByteArray bytes = Bytes(file);
    const int recordLength = uchar(bytes[10]) | (uchar(bytes[11]) << 8);
    bytes.chop(1 + recordLength / 2);   // the end mark and half the last record
    Write(file, bytes);
    TDbfFile t;
    t.Open(file);
    EXPECT_TRUE(t.ReadOnly());
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(t.Warnings(), QStringList{QStringLiteral("The header counts 4 records, the file holds 3 whole ones: they are shown read-only.")});
    EXPECT_EQ(t.Value(0, 0), QVariant(QStringLiteral("Ann")));
    EXPECT_THROW(t.Post(0, {{0, QStringLiteral("x")}}), rtl::Exception);
    t.Close();
    EXPECT_EQ(Bytes(file), bytes);
}

TEST_F(DbfFile, AMissingMemoFileGivesEmptyMemosAndAWarning)
{
    const QString file = MakeFixture(QStringLiteral("nomemo.dbf"), QStringLiteral("db3"));
    ASSERT_TRUE(QFile::remove(File(QStringLiteral("nomemo.dbt"))));
    TDbfFile t;
    t.Open(file);
    EXPECT_EQ(t.Warnings(), QStringList{QStringLiteral("The memo file of nomemo.dbf is missing: memo fields are shown empty.")});
    EXPECT_EQ(t.Value(0, 5), QVariant(QString()));
    EXPECT_EQ(t.Value(0, 0), QVariant(QStringLiteral("Ann")));
}

TEST_F(DbfFile, WritesGoToTheRecordsNumberAndOtherRecordsKeepTheirBytes)
{
    const QString file = MakeFixture(QStringLiteral("edit.dbf"), QStringLiteral("db3"));
    const QByteArray before = Bytes(file);
    const int headerLength = uchar(before[8]) | (uchar(before[9]) << 8);
    const int recordLength = uchar(before[10]) | (uchar(before[11]) << 8);
    const auto record = [&](const QByteArray& b, int r) { return b.mid(headerLength + r * recordLength, recordLength); };
    {
        TDbfFile t;
        t.Open(file);
        // Only the changed fields of record 1; record 3 deleted; one appended.
        t.Post(1, {{0, QString::fromUtf8("Bj\xC3\xB6rk")}, {1, QStringLiteral("99.999")}, {3, QDate(2001, 2, 3)}, {4, QVariant()}});
        t.MarkDeleted(3);
        EXPECT_EQ(t.Post(-1, {{0, QStringLiteral("New")}, {2, QStringLiteral("5")}}), 4);
        EXPECT_EQ(t.RecordCount(), 5);
        EXPECT_THROW(t.Post(0, {{5, QStringLiteral("memo")}}), rtl::Exception);   // memos are read-only
        EXPECT_THROW(t.Post(0, {{1, QStringLiteral("123456789")}}), db::TDbfTable::ETooWide);
    }
    const QByteArray after = Bytes(file);
    EXPECT_EQ(record(after, 0), record(before, 0));
    EXPECT_EQ(record(after, 2), record(before, 2));
    EXPECT_EQ(record(after, 3).mid(1), record(before, 3).mid(1));   // only the flag changed
    EXPECT_EQ(after[headerLength + 3 * recordLength], '*');
    EXPECT_EQ(DbfRead(file).toStdString(),
              QString::fromUtf8("[[\"Ann\", \"12.5\", \"3\", \"2020-01-02\", \"True\", \"first memo\\r\\nline two\", \"ten\"], "
                                "[\"Bj\\u00f6rk\", \"100.0\", \"0\", \"2001-02-03\", null, \"\", \"\"], "
                                "[\"New\", null, \"5\", null, null, null, \"\"]]").toStdString());   // a new record has no memo
    const QString dump = RunProgram(QStringLiteral("dbfdump"), {file});
    EXPECT_TRUE(dump.contains(QStringLiteral("100.00"))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("New"))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QRegularExpression(QStringLiteral("Zed +1234567\\.89 +42 .*\\(DELETED\\)")))) << dump.toStdString();
}

TEST_F(DbfFile, CodePagesOfTheFileAndTheAnsiRule)
{
    // A file in code page 866 with its language byte.
    const QString file = File(QStringLiteral("cyr.dbf"));
    const QString out = Python(QStringLiteral(
        "import dbf, sys\n"
        "t = dbf.Table(sys.argv[1], 'NAME C(20)', dbf_type='db3', codepage='cp866')\n"
        "t.open(dbf.READ_WRITE)\n"
        "t.append((u'\\u041c\\u043e\\u0441\\u043a\\u0432\\u0430',))\n"
        "t.close()\n"), {file});
    ASSERT_TRUE(QFile::exists(file)) << out.toStdString();
    {
        TDbfFile t;
        t.Open(file);
        EXPECT_EQ(t.CodePageName(), QStringLiteral("866"));
        EXPECT_EQ(t.Value(0, 0), QVariant(QString::fromUtf8("\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0")));
        const QByteArray before = Bytes(file);
        try {
            t.Post(0, {{0, QString::fromUtf8("\xE2\x82\xAC")}});
            ADD_FAILURE() << "posted";
        } catch (const TDbfFile::ECodePage& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8("Field NAME: the character \"\xE2\x82\xAC\" is not in code page 866"));
        }
        EXPECT_EQ(Bytes(file), before);
        t.Post(0, {{0, QString::fromUtf8("\xD0\x9A\xD0\xB8\xD0\xB5\xD0\xB2")}});
    }
    EXPECT_EQ(DbfRead(file, QStringLiteral("cp866")), QStringLiteral("[[\"\\u041a\\u0438\\u0435\\u0432\"]]"));

    // A file naming no page: UTF-8 where the bytes are UTF-8, else Windows-1252.
    QByteArray bytes = Bytes(file);
    bytes[29] = '\0';
    const int headerLength = uchar(bytes[8]) | (uchar(bytes[9]) << 8);
    bytes.replace(headerLength + 1, 6, QByteArray("Z\xFCrich"));
    Write(File(QStringLiteral("plain.dbf")), bytes);
    TDbfFile t;
    t.Open(File(QStringLiteral("plain.dbf")));
    EXPECT_EQ(t.CodePageName(), QStringLiteral("ANSI"));
    EXPECT_EQ(t.Value(0, 0), QVariant(QString::fromUtf8("Z\xC3\xBCrich")));
    t.Post(0, {{0, QString::fromUtf8("Z\xC3\xBCrich \xE2\x82\xAC")}});
    EXPECT_EQ(t.Value(0, 0), QVariant(QString::fromUtf8("Z\xC3\xBCrich \xE2\x82\xAC")));
}

TEST_F(DbfFile, AFullDiskWhileAppendingRefusesTheRecordAndKeepsTheCount)
{
    const QString file = MakeFixture(QStringLiteral("full.dbf"), QStringLiteral("db3"));
    const QByteArray before = Bytes(file);
    TDbfFile t;
    t.Open(file);
    // The file may not grow: the appended record meets the limit as a full disk would.
    struct TLimit {
        rlimit Old{};
        void (*OldSignal)(int) = nullptr;
        explicit TLimit(qint64 size)
        {
            getrlimit(RLIMIT_FSIZE, &Old);
            OldSignal = std::signal(SIGXFSZ, SIG_IGN);
            rlimit l = Old;
            l.rlim_cur = rlim_t(size);
            setrlimit(RLIMIT_FSIZE, &l);
        }
        ~TLimit()
        {
            setrlimit(RLIMIT_FSIZE, &Old);
            std::signal(SIGXFSZ, OldSignal);
        }
    };
    {
        TLimit limit(before.size());
        try {
            t.Post(-1, {{0, QStringLiteral("Overflow")}});
            ADD_FAILURE() << "appended";
        } catch (const rtl::Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot write file \"") + file + QStringLiteral("\". "))) << e.Message().toStdString();
        }
    }
    EXPECT_EQ(t.RecordCount(), 4);
    t.Post(0, {{0, QStringLiteral("After")}});   // the file takes edits again
    t.Close();
    const QByteArray after = Bytes(file);
    EXPECT_EQ(after.mid(4, 4), before.mid(4, 4));   // the header's record count
    EXPECT_EQ(after.size(), before.size());
    TDbfFile again;
    again.Open(file);
    EXPECT_EQ(again.RecordCount(), 4);
    EXPECT_EQ(again.Value(0, 0), QVariant(QStringLiteral("After")));
}

TEST_F(DbfFile, AFileNamingNoPageIsReadByTheAnsiRuleOrInTheDosPage)
{
    const QString file = MakeFixture(QStringLiteral("nopage.dbf"), QStringLiteral("db3"));
    QByteArray bytes = Bytes(file);
    bytes[29] = '\0';
    const int headerLength = uchar(bytes[8]) | (uchar(bytes[9]) << 8);
    bytes.replace(headerLength + 1, 3, QByteArray("\x8E\x99x"));   // "ÄÖ" in the DOS pages, "Ž™" in Windows-1252
    Write(file, bytes);
    // The DOS page of a German user is 850.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct TRestore {
        QLocale Locale;
        ~TRestore() { QLocale::setDefault(Locale); }
    } restore{saved};
    const struct { bool Oem; const char* Page; const char* Text; } cases[] = {
        {false, "ANSI", "\xC5\xBD\xE2\x84\xA2x"},
        {true, "850", "\xC3\x84\xC3\x96x"},
    };
    for (const auto& c : cases) {
        TDbfFile t;
        t.Open(file, c.Oem);
        EXPECT_EQ(t.CodePageName(), QLatin1String(c.Page));
        EXPECT_EQ(t.Value(0, 0), QVariant(QString::fromUtf8(c.Text))) << c.Page;
    }
}

TEST_F(DbfFile, AFileOpenElsewhereIsInUse)
{
    const QString file = MakeFixture(QStringLiteral("lock.dbf"), QStringLiteral("db3"));
    TDbfFile first;
    first.Open(file);
    TDbfFile second;
    try {
        second.Open(file);
        ADD_FAILURE() << "opened twice";
    } catch (const TDbfFile::EInUse& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("File is in use: ") + file);
    }
    first.Close();
    second.Open(file);
    EXPECT_TRUE(second.IsOpen());
}

} // namespace

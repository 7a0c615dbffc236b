#include <atomic>
#include <cstring>
#include <csignal>
#include <vector>

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/rtl/LargeBuffers.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TextEncoding.h"
#include "platform/rtl/Utf8Scan.h"

using namespace rtl;

TEST(TextEncoding, DetectsByBomThenUtf8ThenWindows1252)
{
    struct Case { QByteArray bytes; TTextEncoding enc; QString text; };
    const Case cases[] = {
        {QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9"), TTextEncoding::Utf8Bom, QStringLiteral("caf\u00E9")},
        {QByteArray("caf\xC3\xA9"), TTextEncoding::Utf8, QStringLiteral("caf\u00E9")},
        {QByteArray("caf\xE9"), TTextEncoding::Windows1252, QStringLiteral("caf\u00E9")},   // cut-off UTF-8 at the end
        {QByteArray("\x80 \x93q\x94"), TTextEncoding::Windows1252, QStringLiteral("\u20AC \u201Cq\u201D")},
        // UTF-8 with stray bytes: the sequences are UTF-8, each stray byte its Windows-1252 character.
        {QByteArray("Jos\xC3\xA9 caf\xE9 \x80"), TTextEncoding::Utf8, QStringLiteral("Jos\u00E9 caf\u00E9 \u20AC")},
        {QByteArray("\xE2\x82\xAC\xE2\x82 \xF0\x9F\x98\x80\xED\xA0\x80"), TTextEncoding::Utf8,
         QStringLiteral("\u20AC\u00E2\u201A \U0001F600\u00ED\u00A0\u20AC")},   // cut, 4 bytes, a surrogate's bytes
        {QByteArray("\xC0\xAF\xF5\x80"), TTextEncoding::Windows1252, QStringLiteral("\u00C0\u00AF\u00F5\u20AC")},   // overlong, above U+10FFFF
        {QByteArray("\xEF\xBB\xBF" "Jos\xC3\xA9 \xE9"), TTextEncoding::Utf8Bom, QStringLiteral("Jos\u00E9 \u00E9")},
        {QByteArray("\xFF\xFE" "a\0b\0", 6), TTextEncoding::Utf16LE, QStringLiteral("ab")},
        {QByteArray("\xFE\xFF" "\0a\0b", 6), TTextEncoding::Utf16BE, QStringLiteral("ab")},
        {QByteArray(), TTextEncoding::Utf8, QString()},
        // One byte-order mark is skipped; a second one is the text's own U+FEFF.
        {QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a"), TTextEncoding::Utf8Bom, QStringLiteral("\uFEFFa")},
        {QByteArray("\xFF\xFE\xFF\xFE" "a\0", 6), TTextEncoding::Utf16LE, QStringLiteral("\uFEFFa")},
        {QByteArray("\xFE\xFF\xFE\xFF" "\0a", 6), TTextEncoding::Utf16BE, QStringLiteral("\uFEFFa")},
    };
    for (const auto& c : cases) {
        TTextEncoding detected{};
        EXPECT_EQ(DecodeText(c.bytes, &detected), c.text) << c.bytes.toHex().constData();
        EXPECT_EQ(detected, c.enc) << c.bytes.toHex().constData();
    }
}

TEST(TextEncoding, Windows1252RoundTripAndUnmappable)
{
    const QString text = QStringLiteral("\u20AC\u00E9\u0178 plain");
    EXPECT_EQ(DecodeWindows1252(EncodeWindows1252(text)), text);
    EXPECT_EQ(EncodeWindows1252(QStringLiteral("\u4E2D")), QByteArray("?"));
}

TEST(TextEncoding, FilesSaveAtomicallyAndFailClearly)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.txt"));
    SaveTextFile(file, QStringLiteral("x\u00E9"), TTextEncoding::Utf8Bom);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF" "x\xC3\xA9"));
    EXPECT_EQ(LoadTextFile(file), QStringLiteral("x\u00E9"));
    EXPECT_THROW(LoadTextFile(dir.filePath(QStringLiteral("missing.txt"))), EFOpenError);
    EXPECT_THROW(SaveTextFile(dir.filePath(QStringLiteral("no/such/dir/b.txt")), QStringLiteral("x"),
                              TTextEncoding::Utf8),
                 EFCreateError);
}

namespace {
// Files of this process may grow to limit bytes while it lives: a disk that fills up,
// deterministic and without privileges (writes past it fail with EFBIG).
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &FOld);
        FOldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = FOld;
        l.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldSignal);
    }

private:
    rlimit FOld{};
    void (*FOldSignal)(int) = nullptr;
};
} // namespace

TEST(TextEncoding, AFailedSaveNamesTheSystemsReasonAndKeepsTheOldFile)
{
    // A text that stays in the save file's buffer fails only at its flush, which Qt's commit
    // used to pass over (the old file became an empty one); a long one gets a short write
    // first, which Qt reports as "Unknown error".
    const QString system = QString::fromLocal8Bit(std::strerror(EFBIG));
    for (const qsizetype size : {qsizetype(100), qsizetype(3 << 20)}) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("kept.sql"));
        SaveTextFile(file, QStringLiteral("old text"), TTextEncoding::Utf8);
        QString message;
        {
            const TFileSizeLimit limit(10);
            try {
                SaveTextFile(file, QString(size, u'n'), TTextEncoding::Utf8);
            } catch (const EFCreateError& e) {
                message = e.Message();
            }
        }
        EXPECT_TRUE(message.contains(file)) << size << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(system)) << size << ": " << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("Unknown error"))) << message.toStdString();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("old text")) << size;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.sql")}) << size;
    }
}

TEST(TextEncoding, BigFilesReadAsTheirBytesDecode)
{
    // Files are read in blocks of 1 MiB: characters of several bytes across a
    // block's end, a byte that is no UTF-8 far into the file (the file is
    // Windows-1252 only when it holds no sequence of several bytes), a sequence
    // cut off at the very end. Whatever the
    // blocks, a file reads as DecodeText reads its bytes.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const qsizetype block = 1 << 20;
    const QByteArray fill(block - 8, 'x');
    struct Case { const char* name; QByteArray bytes; TTextEncoding enc; };
    std::vector<Case> cases;
    for (int shift = 0; shift < 8; ++shift) {
        const QByteArray lead(shift, 'y');
        cases.push_back({"2, 3 and 4 bytes across the block's end",
                         fill + lead + "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 tail", TTextEncoding::Utf8});
        if (shift == 2 || shift == 4)
            cases.push_back({"Windows-1252 letters at the block's end", fill + lead + "caf\xE9 \x80 tail",
                             TTextEncoding::Windows1252});
    }
    cases.push_back({"one byte that is no UTF-8 in the third block", fill.repeated(2) + "\xC3\xA9" + fill + "\xE9",
                     TTextEncoding::Utf8});
    cases.push_back({"one byte that is no UTF-8 and no sequence of several bytes", fill.repeated(3) + "\xE9",
                     TTextEncoding::Windows1252});
    cases.push_back({"a sequence cut off at the end", fill + fill + "\xE2\x82", TTextEncoding::Windows1252});
    cases.push_back({"ASCII only, exactly one block", QByteArray(block, 'z'), TTextEncoding::Utf8});
    cases.push_back({"a byte-order mark before a big text", "\xEF\xBB\xBF" + fill + "\xC3\xA9" + fill,
                     TTextEncoding::Utf8Bom});
    const QString file = dir.filePath(QStringLiteral("big.txt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(c.bytes), c.bytes.size());
        f.close();
        TTextEncoding fromBytes{}, fromFile{};
        const QString expected = DecodeText(c.bytes, &fromBytes);
        EXPECT_EQ(fromBytes, c.enc);
        const QString got = LoadTextFile(file, &fromFile);
        EXPECT_EQ(fromFile, c.enc);
        EXPECT_TRUE(got == expected) << "lengths " << got.size() << " and " << expected.size();
        EXPECT_TRUE(LoadFileBytes(file) == c.bytes);
    }
}

// Readers that parse UTF-8 in place take the bytes exactly when DecodeText reads them as
// UTF-8 without a stray byte (byte-order mark or not), and find there the letters it gives.
TEST(TextEncoding, Utf8TextIsTheDecodedTextInPlace)
{
    struct Case { QByteArray bytes; bool inPlace; };
    const Case cases[] = {
        {"", true}, {"plain", true}, {"\xEF\xBB\xBF" "after the mark", true},
        {"\xEF\xBB\xBF\xEF\xBB\xBF" "a second mark is a letter", true},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true}, {"\xEF\xBF\xBE\xEF\xBF\xBF noncharacters", true},
        {"caf\xE9", false}, {"\xC3\xA9 and a stray \xE9", false}, {"surrogate \xED\xA0\x80", false},
        {"overlong \xC0\x80", false}, {"above \xF4\x90\x80\x80", false}, {"cut \xE2\x82", false},
        {QByteArray("\xFF\xFE" "a\0", 4), false}, {QByteArray("\xFE\xFF\0a", 4), false}, {"\xEF\xBB\xBF" "caf\xE9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().constData());
        QByteArrayView text;
        ASSERT_EQ(Utf8TextOf(c.bytes, text), c.inPlace);
        if (!c.inPlace) continue;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
        EXPECT_TRUE(QString(utf8.decode(text)) == DecodeText(c.bytes));
    }
}

TEST(TextEncoding, FilesReadInChunksOnSeveralThreadsDecodeAsTheirBytes)
{
    // Chunks and blocks of a few bytes put their borders everywhere: inside
    // sequences of 2 to 4 bytes, among stray bytes and runs of continuation
    // bytes, just after a byte-order mark, inside runs of ASCII of 16 bytes.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray ascii("select 1 from dual;\r\nselect 2 from dual;\r\n/\r\n");
    struct Case { const char* name; QByteArray bytes; };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"ASCII with CR/LF", ascii},
        {"2, 3 and 4 bytes among ASCII", ascii + "caf\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80" + ascii + "\xC3\xA9" + ascii},
        {"Windows-1252 only", "caf\xE9 \x80 \x93q\x94" + ascii},
        {"UTF-8 with stray bytes", "Jos\xC3\xA9 caf\xE9 \x80" + ascii + "\xE9"},
        {"a run of continuation bytes", "\x80\x80\x80\x80\x80\x80\x80" "abc\xC3\xA9\x80\x80\x80\x80"},
        {"leads cut off by ASCII and by the end", "\xE2" "a\xF0\x9F\x98 \xC3\xE2\x82"},
        {"overlong, surrogate, above U+10FFFF", "\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xE0\x80\x80\xF8\xFF"},
        {"noncharacters and the last code point", "\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xB7\x90\xF4\x8F\xBF\xBF" + ascii},
        {"NUL bytes", QByteArray("a\0b\0\xC3\xA9", 6)},
        {"a byte-order mark", "\xEF\xBB\xBF" + ascii + "\xC3\xA9"},
        {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" "a"},
        {"a byte-order mark alone", "\xEF\xBB\xBF"},
        {"a byte-order mark and a stray byte", "\xEF\xBB\xBF" "caf\xE9"},
    };
    const QString file = dir.filePath(QStringLiteral("chunks.txt"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(c.bytes), c.bytes.size());
        f.close();
        TTextEncoding expectedEnc{};
        const QString expected = DecodeText(c.bytes, &expectedEnc);
        for (const qsizetype chunk : {0, 1, 3, 7})
            for (const qsizetype block : {1, 2, 5, 1 << 16}) {
                TTextEncoding enc{};
                const std::optional<QString> got = LoadTextFileInChunks(file, &enc, chunk, block);
                ASSERT_TRUE(got.has_value()) << chunk << " " << block;
                EXPECT_TRUE(*got == expected) << "chunks of " << chunk << ", blocks of " << block;
                EXPECT_EQ(enc, expectedEnc) << chunk << " " << block;
            }
    }
    // UTF-16 is left to the whole-file reading.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray("\xFF\xFE" "a\0", 4));
    f.close();
    EXPECT_FALSE(LoadTextFileInChunks(file, nullptr, 1, 1).has_value());

    // A file big enough for the several threads, read the ordinary way.
    QByteArray big;
    while (big.size() < (9 << 20))
        big += ascii.repeated(1000) + "\xC3\xA9\xF0\x9F\x98\x80" + ascii + "\xE9";
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(big), big.size());
    f.close();
    TTextEncoding fromBytes{}, fromFile{};
    const QString expected = DecodeText(big, &fromBytes);
    const QString got = LoadTextFile(file, &fromFile);
    EXPECT_EQ(fromFile, fromBytes);
    EXPECT_TRUE(got == expected) << "lengths " << got.size() << " and " << expected.size();
}

TEST(LargeBuffers, TasksRunOnceEachAndPrefaultedStorageStaysUsable)
{
    std::vector<std::atomic<int>> runs(1000);
    RunTasksInParallel(qsizetype(runs.size()), [&runs](qsizetype k) { ++runs[size_t(k)]; });
    for (const std::atomic<int>& r : runs)
        EXPECT_EQ(r.load(), 1);
    RunTasksInParallel(0, [](qsizetype) { ADD_FAILURE(); });

    const qsizetype bytes = (9 << 20) + 123;
    std::vector<char> buffer(size_t(bytes), 'x');
    PrefaultLargeBuffer(buffer.data() + 1, bytes - 2);   // neither end aligned
    EXPECT_EQ(buffer.front(), 'x');
    EXPECT_EQ(buffer.back(), 'x');
}

TEST(LargeBuffers, AGrowingBufferKeepsItsBytesThroughEveryGrowthAndMove)
{
    // Pieces of odd sizes past several growths (from 1 MB to 32 MB), the first larger than the
    // least capacity.
    TGrowingBuffer buffer;
    qsizetype written = 0;
    for (int k = 0; written < (20 << 20); ++k) {
        const qsizetype n = k == 0 ? (1 << 20) + 4321 : 1 + (k * 7919) % 300000;
        char* to = buffer.Extend(n);
        for (qsizetype i = 0; i < n; ++i) to[i] = char((written + i) % 251);
        written += n;
    }
    buffer.Truncate(written - 5);
    TGrowingBuffer moved = std::move(buffer);
    EXPECT_EQ(buffer.Size(), 0);
    ASSERT_EQ(moved.Size(), written - 5);
    qsizetype wrong = 0;
    for (qsizetype i = 0; i < moved.Size(); ++i) wrong += moved.Data()[i] != char(i % 251);
    EXPECT_EQ(wrong, 0);
    moved.Clear();
    EXPECT_EQ(moved.Size(), 0);
    EXPECT_NE(moved.Extend(3), nullptr);
}

TEST(TextEncoding, OneStrayByteDoesNotDoubleEncodeTheRestOnSave)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("prefs.ini"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Foreign]\nName=Jos\xC3\xA9\n[Mine]\nPath=C:\\D\xE9j\xE0\n");
    }
    TTextEncoding enc{};
    const QString text = LoadTextFile(file, &enc);
    EXPECT_EQ(enc, TTextEncoding::Utf8);
    SaveTextFile(file, text, enc);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[Foreign]\nName=Jos\xC3\xA9\n[Mine]\nPath=C:\\D\xC3\xA9j\xC3\xA0\n"));
}

TEST(TextEncoding, AnUnpairedSurrogateIsNeverWrittenAsAQuestionMark)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.txt"));
    SaveTextFile(file, QStringLiteral("kept"), TTextEncoding::Utf8);
    const QString lone = QStringLiteral("a\nb") + QChar(0xD800) + QStringLiteral("c");
    EXPECT_EQ(UnpairedSurrogate(lone), 3);
    EXPECT_EQ(UnpairedSurrogate(QStringLiteral("\U0001F600") + QChar(0xDC00)), 2);
    EXPECT_EQ(UnpairedSurrogate(QStringLiteral("\U0001F600")), -1);
    for (const TTextEncoding enc : {TTextEncoding::Utf8, TTextEncoding::Utf8Bom, TTextEncoding::Windows1252}) {
        try {
            SaveTextFile(file, lone, enc);
            ADD_FAILURE() << "written as " << int(enc);
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.Message().contains(file) && e.Message().contains(QStringLiteral("line 2"))) << e.Message().toStdString();
        }
        EXPECT_EQ(LoadTextFile(file), QStringLiteral("kept"));
    }
    // UTF-16 holds it: read back as it was.
    for (const TTextEncoding enc : {TTextEncoding::Utf16LE, TTextEncoding::Utf16BE}) {
        SaveTextFile(file, lone, enc);
        EXPECT_EQ(LoadTextFile(file), lone);
    }
}

// The 16- and 32-byte steps of the checks a writer makes: each case at every offset of a
// longer text, so that it meets the steps' edges, against Qt's validator and a byte-by-byte
// search for a line break outside a CR LF pair.
TEST(TextEncoding, Utf8AndLineBreakChecksAgreeAtEveryOffset)
{
    const auto loneBreak = [](QByteArrayView v) -> qsizetype {
        for (qsizetype j = 0; j < v.size(); ++j) {
            if (v[j] == '\r' && (j + 1 == v.size() || v[j + 1] != '\n')) return j;
            if (v[j] == '\n' && (j == 0 || v[j - 1] != '\r')) return j;
        }
        return -1;
    };
    const QByteArray cases[] = {
        "", "a\r\nb\r\n", "\r\n\r\n\r\n", "\r", "\n", "a\rb", "a\nb", "\r\r\n", "\r\n\n", "\n\r",
        "Gr\xC3\xBC\xC3\x9F" "e\r\n",                        // two-byte sequences
        "\xE2\x82\xAC \xF0\x9F\x98\x80",                      // three and four bytes
        "\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xB7\x90",               // noncharacters are UTF-8
        "\xC3", "\xE2\x82", "\xF0\x9F\x98",                   // cut off
        "\xC0\xAF", "\xC1\xBF", "\xE0\x80\xAF", "\xF0\x80\x80\xAF",   // overlong
        "\xED\xA0\x80", "\xED\xBF\xBF",                       // surrogates
        "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF", "\x80", "\xBF\xC3\xA9",   // beyond, stray
    };
    const QByteArray filler = "select empno from emp\r\n";   // 23 bytes: every alignment is met
    for (const QByteArray& c : cases) {
        for (int before = 0; before < 40; ++before) {
            for (const bool pairedAfter : {false, true}) {
                QByteArray text = filler.repeated(4).left(before) + c;
                if (pairedAfter) text += filler.repeated(3);
                const QByteArrayView v(text);
                EXPECT_EQ(rtl::IsValidUtf8(v), v.isValidUtf8()) << text.toHex().constData();
                EXPECT_EQ(rtl::FindLoneLineBreak(v), loneBreak(v)) << text.toHex().constData();
            }
        }
    }
}

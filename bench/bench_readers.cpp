// Readers of damaged and hostile input: each reads about 1 MB (or the count the
// figure names) in one pass. The peer is reading and decoding the same bytes,
// so the ratio is the reader's own cost per byte read.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Bench.h"
#include "core/TextsStore.h"
#include "core/UFunc_DataHelpers.h"
#include "core/UNativeXmlIg.h"
#include "platform/dac/OraParams.h"
#include "platform/dac/OraSQLText.h"
#include "platform/dac/OraServerEnumerator.h"
#include "platform/data/DataSetFilter.h"
#include "platform/data/MemTableEh.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/TextEncoding.h"

namespace {

constexpr int kMegabyte = 1 << 20;

QString FileOf(const char* name, const QByteArray& bytes)
{
    static QTemporaryDir dir;
    const QString file = dir.filePath(QString::fromLatin1(name));
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    return file;
}

QByteArray Fill(const QByteArray& head, const QByteArray& unit, const QByteArray& tail)
{
    return head + unit.repeated(kMegabyte / unit.size()) + tail;
}

void Table(db::TMemTableEh& t)
{
    t.FieldDefs().Add("ID", db::ftAutoInc);
    t.FieldDefs().Add("NAME", db::ftString, 30);
    t.FieldDefs().Add("FLAG", db::ftBoolean);
    t.CreateDataSet();
}

void LoadTable(const QString& file)
{
    db::TMemTableEh t;
    Table(t);
    try {
        TMemTableEhHelper::LoadFromXMLFile(&t, file);
    } catch (const rtl::EDamagedFileError&) {
    }
    bench::Keep(t.RecordCount());
}

void ReadFile(const QString& file) { bench::Keep(rtl::LoadTextFile(file).size()); }

const QByteArray kFields = "<memtableeh><fields><field><fieldname>ID</fieldname></field><field><fieldname>NAME</fieldname>"
                           "</field><field><fieldname>FLAG</fieldname></field></fields>";

const QString kUnclosedTags = FileOf("unclosed.xml", Fill(kFields + "<record>", "<NAME>", "</record></memtableeh>"));
const bench::TRegister rUnclosed("memory-table file: 1 MB record of opening tags without closing tags",
                                 [] { LoadTable(kUnclosedTags); }, [] { ReadFile(kUnclosedTags); });

const QString kNestedRecords = FileOf("nested.xml", Fill(kFields, "<record>", "</record></memtableeh>"));
const bench::TRegister rNested("memory-table file: 1 MB of records opened inside records (damaged)",
                               [] { LoadTable(kNestedRecords); }, [] { ReadFile(kNestedRecords); });

const QString kManyRecords = [] {
    QByteArray bytes = kFields;
    for (int i = 0; i < 20000; ++i)
        bytes += "<record><ID>" + QByteArray::number(i + 1) + "</ID><NAME>n" + QByteArray::number(19999 - i)
               + "</NAME><FLAG>" + (i % 2 ? "False" : "True") + "</FLAG></record>";
    return FileOf("many.xml", bytes + "</memtableeh>");
}();
const bench::TRegister rSorted("memory-table file: 20,000 records into a sorted and filtered table",
                               [] {
                                   db::TMemTableEh t;
                                   Table(t);
                                   t.SetIndexFieldNames("NAME");
                                   t.SetFilter("FLAG = true");
                                   t.SetFiltered(true);
                                   TMemTableEhHelper::LoadFromXMLFile(&t, kManyRecords);
                                   bench::Keep(t.RecordCount());
                               },
                               [] { ReadFile(kManyRecords); });

void LoadTree(const QString& file)
{
    TNativeXmlIg doc;
    try {
        doc.LoadFromFile(file);
    } catch (const rtl::EDamagedFileError&) {
    }
    bench::Keep(doc.Root()->NodeCount());
}

const QString kTreeUnclosed = FileOf("tree.xml", Fill("<kestrin_r>", "<kestrin_a>", "</kestrin_r>"));
const bench::TRegister rTree("restore file: 1 MB of opening tags without closing tags",
                             [] { LoadTree(kTreeUnclosed); }, [] { ReadFile(kTreeUnclosed); });

const QString kTreeDeep = [] {
    QByteArray open, close;
    for (int i = 0; i < 40000; ++i) {
        open += "<kestrin_n" + QByteArray::number(i) + ">";
        close.prepend("</kestrin_n" + QByteArray::number(i) + ">");
    }
    return FileOf("deep.xml", open + "v" + close);
}();
const bench::TRegister rDeep("restore file: 40,000 nested elements (damaged)", [] { LoadTree(kTreeDeep); },
                             [] { ReadFile(kTreeDeep); });

const QString kTnsQuotes = FileOf("tnsnames.ora", Fill("A = (D=", "\"\"", ")\n"));
const bench::TRegister rTns("tnsnames.ora: a 1 MB line of quotes",
                            [] {
                                try {
                                    bench::Keep(dac::TOraServerEnumerator::ParseTNSFile(kTnsQuotes).size());
                                } catch (const rtl::Exception&) {
                                }
                            },
                            [] { ReadFile(kTnsQuotes); });

QString Repeated(const char* unit, int count) { return QString::fromLatin1(unit).repeated(count); }

const QString kOrFilter = [] {
    QStringList ors;
    for (int i = 0; i < 30000; ++i) ors << QStringLiteral("ID = %1").arg(i);
    return ors.join(QStringLiteral(" or "));
}();
const bench::TRegister rFilter("dataset filter: 30,000 or-ed comparisons",
                               [] {
                                   auto e = db::TFilterExpression::Parse(kOrFilter);
                                   bench::Keep(e->FieldNames().size());
                                   bench::Keep(e->Evaluate([](const QString&, db::TValueKind& k) {
                                       k = db::TValueKind::Integer;
                                       return QVariant(-1);
                                   }));
                               },
                               [] { bench::Keep(kOrFilter.toUtf8().size()); });

const QString kDeepFilter = Repeated("(", 20000) + QStringLiteral("ID = 1") + Repeated(")", 20000);
const bench::TRegister rDeepFilter("dataset filter: 20,000 nested parentheses (refused)",
                                   [] {
                                       try {
                                           db::TFilterExpression::Parse(kDeepFilter);
                                       } catch (const db::EDatabaseError&) {
                                       }
                                   },
                                   [] { bench::Keep(kDeepFilter.toUtf8().size()); });

const QString kBinds = [] {
    QStringList binds;
    for (int i = 0; i < 120000; ++i) binds << QStringLiteral(":p%1").arg(i);
    return QStringLiteral("select ") + binds.join(u',') + QStringLiteral(" from dual");
}();
const bench::TRegister rBinds("parameters: 120,000 distinct binds read and kept",
                              [] {
                                  dac::TOraParams params;
                                  params.SetNames(dac::SqlParamNames(kBinds));
                                  bench::Keep(params.Count());
                              },
                              [] { bench::Keep(kBinds.toUtf8().size()); });

const QString kOpeners = QStringLiteral("select 1 ") + Repeated("/*", kMegabyte / 2);
const bench::TRegister rOpeners("SQL minimiser: 1 MB of comment openers without an end",
                                [] { bench::Keep(TTextsStoreEh::MinimizeSQL(kOpeners).size()); },
                                [] { bench::Keep(kOpeners.toUtf8().size()); });

const QString kScript = Repeated("select a, 'x  y' -- note\r\n  from t /* c */ where b = 1 - -1;\r\n", kMegabyte / 64);
const bench::TRegister rScript("SQL minimiser: 1 MB of statements",
                               [] { bench::Keep(TTextsStoreEh::MinimizeSQL(kScript).size()); },
                               [] { bench::Keep(kScript.toUtf8().size()); });

// The peer is Python's own ini reader on the same file, interpreter start included.
const QString kManySections = [] {
    QByteArray bytes;
    for (int i = 0; i < 100000; ++i) bytes += "[S" + QByteArray::number(i) + "]\nK" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";
    return FileOf("sections.ini", bytes);
}();
const bench::TRegister rSections("ini file: 100,000 sections read",
                                 [] {
                                     const rtl::TIniFile ini(kManySections);
                                     QStringList sections;
                                     ini.ReadSections(sections);
                                     bench::Keep(sections.size());
                                 },
                                 [] {
                                     bench::RunPeer(QStringLiteral("python3"),
                                                    {QStringLiteral("-c"),
                                                     QStringLiteral("import configparser, sys\n"
                                                                    "c = configparser.ConfigParser(interpolation=None, strict=False)\n"
                                                                    "c.read(sys.argv[1], encoding='utf-8')\n"
                                                                    "print(len(c.sections()))"),
                                                     kManySections});
                                 });

const QByteArray kBomText = Fill("\xEF\xBB\xBF\xEF\xBB\xBF", "caf\xC3\xA9 ", "");
const bench::TRegister rDecode("text decoding: 1 MB after a byte-order mark",
                               [] { bench::Keep(rtl::DecodeText(kBomText).size()); },
                               [] { bench::Keep(QString::fromUtf8(kBomText).size()); });

} // namespace

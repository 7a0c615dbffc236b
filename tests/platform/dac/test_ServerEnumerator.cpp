#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/dac/OraServerEnumerator.h"
#include "platform/rtl/TextEncoding.h"

using namespace dac;

namespace {

class ServerEnumeratorTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;

    QString Path(const QString& relative) const { return QDir::cleanPath(tmp.filePath(relative)); }

    QString Write(const QString& relative, const QString& text) const
    {
        const QString file = Path(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        rtl::SaveTextFile(file, text, rtl::TTextEncoding::Utf8);
        return file;
    }

    QString MakeDir(const QString& relative) const
    {
        QDir().mkpath(Path(relative));
        return Path(relative);
    }

    // An environment that sees nothing of the machine.
    TOraEnvironment Env() const
    {
        TOraEnvironment env;
        env.OratabFile = Path(QStringLiteral("no-oratab"));
        return env;
    }
};

QStringList Names(const QList<TTNSAlias>& aliases)
{
    QStringList names;
    for (const TTNSAlias& a : aliases)
        names << a.Name;
    return names;
}

const char* kSample =
    "# sample file\n"
    "ORCL.WORLD =\n"
    "  (DESCRIPTION =\n"
    "    # the listener\n"
    "    (ADDRESS = (PROTOCOL = TCP)(HOST = db1.example.com)(PORT = 1521))\n"
    "    (CONNECT_DATA =\n"
    "      (SERVICE_NAME = orcl)\n"
    "    )\n"
    "  )\n"
    "\n"
    "dev, Test_1 = (DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=db2)(PORT=1522))"
    "(CONNECT_DATA=(SID=DEV)))  # trailing comment\n"
    "QUOTED=(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=db3)(PORT=1521))\n"
    "  (CONNECT_DATA=(SERVICE_NAME=\"a#b)c\")))\n"
    "orcl.world = (DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=other)(PORT=1)))\n";

} // namespace

TEST_F(ServerEnumeratorTest, ParsesAliasesWithTheirDescriptors)
{
    const QList<TTNSAlias> got = TOraServerEnumerator::ParseTNSText(QString::fromUtf8(kSample));
    ASSERT_EQ(Names(got), (QStringList{"ORCL.WORLD", "dev", "Test_1", "QUOTED"}));
    EXPECT_EQ(got[0].Descriptor,
              QStringLiteral("(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=db1.example.com)(PORT=1521))"
                             "(CONNECT_DATA=(SERVICE_NAME=orcl)))"));
    EXPECT_EQ(got[0].Line, 2);
    EXPECT_EQ(got[1].Descriptor,
              QStringLiteral("(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=db2)(PORT=1522))(CONNECT_DATA=(SID=DEV)))"));
    EXPECT_EQ(got[2].Descriptor, got[1].Descriptor);
    EXPECT_EQ(got[3].Descriptor,
              QStringLiteral("(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=db3)(PORT=1521))"
                             "(CONNECT_DATA=(SERVICE_NAME=\"a#b)c\")))"));
    EXPECT_EQ(got[3].Line, 12);
}

TEST_F(ServerEnumeratorTest, DamagedFilesRaiseWithTheLine)
{
    struct Case { const char* text; const char* messagePart; };
    const Case cases[] = {
        {"A = (DESCRIPTION=(ADDRESS=(HOST=x))\n", "line 1: the connect descriptor of \"A\" lacks \")\""},
        {"A = (DESCRIPTION=(ADDRESS=(HOST=x))\n  (CONNECT_DATA=(SID=X))\nB = (DESCRIPTION=)\n",
         "line 1: the connect descriptor of \"A\" lacks \")\""},
        {"# c\nA (DESCRIPTION=)\n", "line 2: \"=\" was expected after \"A\""},
        {"A = host:1521/x\n", "line 1: the connect descriptor of \"A\" must begin with \"(\""},
        {"A = (D=1)\n)\n", "line 2: a net service name was expected, found \")\""},
        {"A = (D=\"x)\n)\n", "line 1: unclosed quote"},
        {"A = (D=\"a\"\"b\"\"c)\n)\n", "line 1: unclosed quote"},
        {"A = (D=(E=\"a\"))\n\nB = (D=\"b\n\")\n", "line 3: unclosed quote"},
    };
    for (const Case& c : cases) {
        try {
            TOraServerEnumerator::ParseTNSText(QString::fromUtf8(c.text), QStringLiteral("/x/tnsnames.ora"));
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const ETNSNamesError& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Error in TNS names file \"/x/tnsnames.ora\" at ")))
                << e.what();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.messagePart))) << e.what();
        }
    }
}

TEST_F(ServerEnumeratorTest, FollowsIncludesAndStopsCycles)
{
    const QString main = Write(QStringLiteral("admin/tnsnames.ora"),
                               QStringLiteral("A = (D=1)\nIFILE = sub/more.ora # relative\nZ = (D=26)\n"));
    Write(QStringLiteral("admin/sub/more.ora"),
          QStringLiteral("B = (D=2)\nifile=\"%1\"\nIFILE = more.ora\nA = (D=99)\n").arg(main));
    const QList<TTNSAlias> got = TOraServerEnumerator::ParseTNSFile(main);
    EXPECT_EQ(Names(got), (QStringList{"A", "B", "Z"}));
    EXPECT_EQ(got[0].Descriptor, QStringLiteral("(D=1)"));
    EXPECT_EQ(got[1].FileName, Path(QStringLiteral("admin/sub/more.ora")));

    const QString broken = Write(QStringLiteral("broken.ora"), QStringLiteral("A = (D=1)\n\nIFILE = nothere.ora\n"));
    try {
        TOraServerEnumerator::ParseTNSFile(broken);
        ADD_FAILURE() << "missing include accepted";
    } catch (const ETNSNamesError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("at line 3: the included file \"%1\" does not exist")
                                             .arg(QDir::toNativeSeparators(Path(QStringLiteral("nothere.ora"))))))
            << e.what();
    }
}

TEST_F(ServerEnumeratorTest, FindsOracleHomes)
{
    const QString h1 = MakeDir(QStringLiteral("u01/db19"));
    const QString h2 = MakeDir(QStringLiteral("u01/client"));
    const QString h3 = MakeDir(QStringLiteral("opt/other"));
    Write(QStringLiteral("u01/client/network/admin/tnsnames.ora"), QStringLiteral("C = (D=1)\n"));
    TOraEnvironment env = Env();
    env.OracleHome = Path(QStringLiteral("env/home/"));    // need not exist
    env.OratabFile = Write(QStringLiteral("oratab"),
                           QStringLiteral("# comment line\n\nORCL:%1:N   # db\nTEST:%1/:Y\n"
                                          "GONE:%3:N\n*:%2:N\nbad line\n")
                               .arg(h1, h2, Path(QStringLiteral("missing"))));

    TOraHomes homes(env);
    ASSERT_EQ(homes.Names(), (QStringList{Path(QStringLiteral("env/home")), h1, h2}));
    EXPECT_EQ(homes.DefaultHome(), &homes[0]);
    EXPECT_EQ(homes[1].TNSPath, QString());
    EXPECT_EQ(homes[2].TNSPath, Path(QStringLiteral("u01/client/network/admin/tnsnames.ora")));

    // A preference naming a listed home (case ignored) makes it the default; one
    // naming another existing folder adds it; an unknown name changes nothing.
    homes.Load(env, h2.toUpper() + u'/');
    EXPECT_EQ(homes.DefaultHome()->Path, h2);
    homes.Load(env, h3);
    EXPECT_EQ(homes.Count(), 4);
    EXPECT_EQ(homes.DefaultHome()->Path, h3);
    homes.Load(env, QStringLiteral("NoSuchHome"));
    EXPECT_EQ(homes.Count(), 3);
    EXPECT_EQ(homes.DefaultHome(), &homes[0]);
    EXPECT_EQ(homes.FindHome(QStringLiteral("NoSuchHome")), nullptr);

    // TNS_ADMIN wins over each home's own file.
    env.TNSAdmin = MakeDir(QStringLiteral("tnsadmin"));
    Write(QStringLiteral("tnsadmin/tnsnames.ora"), QStringLiteral("T = (D=1)\n"));
    homes.Load(env);
    for (const TOraHome& h : homes.Items())
        EXPECT_EQ(h.TNSPath, Path(QStringLiteral("tnsadmin/tnsnames.ora"))) << h.Path.toStdString();

    EXPECT_EQ(TOraHomes(Env()).Count(), 0);
    EXPECT_EQ(TOraHomes(Env()).DefaultHome(), nullptr);
}

TEST_F(ServerEnumeratorTest, ListsTheAliasesOfTheFileInUse)
{
    const QString a = MakeDir(QStringLiteral("a"));
    const QString b = MakeDir(QStringLiteral("b"));
    Write(QStringLiteral("b/network/admin/tnsnames.ora"), QStringLiteral("FROM_B = (D=1)\n"));
    TOraEnvironment env = Env();
    env.OratabFile = Write(QStringLiteral("oratab"), QStringLiteral("X:%1:N\nY:%2:N\n").arg(a, b));

    QStringList list{QStringLiteral("old")};
    TOraServerEnumerator(env).GetServerList(list);
    EXPECT_EQ(list, QStringList{QStringLiteral("FROM_B")});

    // A chosen home's file comes before the files of the homes listed earlier.
    Write(QStringLiteral("a/network/admin/tnsnames.ora"), QStringLiteral("FROM_A = (D=1)\n"));
    TOraServerEnumerator(env, b).GetServerList(list);
    EXPECT_EQ(list, QStringList{QStringLiteral("FROM_B")});
    TOraServerEnumerator(env).GetServerList(list);
    EXPECT_EQ(list, QStringList{QStringLiteral("FROM_A")});

    env.TNSAdmin = MakeDir(QStringLiteral("tnsadmin"));
    Write(QStringLiteral("tnsadmin/tnsnames.ora"), QStringLiteral("FROM_ADMIN = (D=1)\n"));
    EXPECT_EQ(TOraServerEnumerator(env, b).TNSFileName(), Path(QStringLiteral("tnsadmin/tnsnames.ora")));
    TOraServerEnumerator(env, b).GetServerList(list);
    EXPECT_EQ(list, QStringList{QStringLiteral("FROM_ADMIN")});

    TOraServerEnumerator(Env()).GetServerList(list);
    EXPECT_TRUE(list.isEmpty());

    Write(QStringLiteral("tnsadmin/tnsnames.ora"), QStringLiteral("BROKEN = (D=1\n"));
    EXPECT_THROW(TOraServerEnumerator(env).GetServerList(list), ETNSNamesError);
}

TEST(DirectServerString, MapsToConnectStrings)
{
    struct Case { const char* server; const char* connect; };
    const Case valid[] = {
        {"db1:1521:sn=ORCL", "db1:1521/ORCL"},
        {" db1.example.com : 1522 : SN = sales.example.com ", "db1.example.com:1522/sales.example.com"},
        {"db1::sn=ORCL", "db1:1521/ORCL"},
        {"[::1]:1521:sn=X", "[::1]:1521/X"},
        {"db1:1521:sid=ORCL",
         "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=db1)(PORT=1521))(CONNECT_DATA=(SID=ORCL)))"},
        {"10.0.0.5:1600:SID=XE",
         "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=10.0.0.5)(PORT=1600))(CONNECT_DATA=(SID=XE)))"},
    };
    for (const Case& c : valid) {
        EXPECT_TRUE(TOraServerEnumerator::IsDirectServerString(QString::fromUtf8(c.server))) << c.server;
        EXPECT_EQ(TOraServerEnumerator::DirectServerToConnectString(QString::fromUtf8(c.server)),
                  QString::fromUtf8(c.connect));
    }

    struct Bad { const char* server; const char* reason; };
    const Bad invalid[] = {
        {"ORCL", "it has no \":\""},
        {"db1:1521/ORCL", "it does not end with"},
        {"db1:1521:service=ORCL", "it does not end with"},
        {"db1:1521:sn=", "the service name or SID is empty"},
        {"1521:sn=ORCL", "the port is missing"},
        {":1521:sn=ORCL", "the host is empty"},
        {"db1:15x1:sid=ORCL", "the port \"15x1\" is not a number from 1 to 65535"},
        {"db1:70000:sid=ORCL", "the port \"70000\""},
    };
    for (const Bad& c : invalid) {
        EXPECT_FALSE(TOraServerEnumerator::IsDirectServerString(QString::fromUtf8(c.server))) << c.server;
        try {
            TOraServerEnumerator::DirectServerToConnectString(QString::fromUtf8(c.server));
            ADD_FAILURE() << "accepted: " << c.server;
        } catch (const EServerStringError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.reason))) << e.what();
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.server))) << e.what();
        }
    }
}

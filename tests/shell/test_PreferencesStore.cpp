// The preference values: the file round trip, the dialog as a view of the
// store, and the command-line layer over it.

#include <QFile>

#include "shell/PreferencesFixture.h"

namespace {

using preftest::TPreferencesFixture;

QByteArray Bytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PreferencesStore : public TPreferencesFixture {
protected:
    // The file a save wrote with every key away from its default, beside keys
    // and sections of others, copied in as the user's preferences file.
    static QByteArray UseEveryKeyFile()
    {
        const QString fixture = QStringLiteral(KESTRIN_TESTS_DIR "/shell/data/preferences-every-key.ini");
        QFile::remove(IniPath());
        EXPECT_TRUE(QFile::copy(fixture, IniPath()));
        QFile::setPermissions(IniPath(), QFile::ReadOwner | QFile::WriteOwner);
        return Bytes(fixture);
    }
};

} // namespace

TEST_F(PreferencesStore, AFileWithEveryKeyComesBackByteForByte)
{
    const QByteArray original = UseEveryKeyFile();
    UFrmPreferences::LoadPreferences(IniPath(), false);
    UFrmPreferences::SavePreferences(IniPath());
    EXPECT_EQ(Bytes(IniPath()).toStdString(), original.toStdString());
}

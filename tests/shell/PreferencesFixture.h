#pragma once
// The preferences dialog on the main window and the preference tables, loaded
// from an empty settings folder of its own, with the scripted UI installed.

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/UDM.h"
#include "core/UDM_Dlg.h"
#include "core/UDM_Pref.h"
#include "core/UFunc_Files.h"
#include "core/UPreferenceAppliers.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "shell/UFrmMain.h"
#include "shell/UFrmPreferences.h"
#include "sqlwindows/UFrmSelectParamsForStatistics.h"
#include "support/ScriptedUI.h"

namespace preftest {

class TPreferencesFixture : public ::testing::Test {
protected:
    // The main data module too, made before the dialog as at start-up.
    bool WithDM = false;

    void SetUp() override
    {
        UFunc::SetProgramDir(Program.path());
        QDir(UFunc::GetProgramSettingsDir()).removeRecursively();
        QDir().mkpath(UFunc::GetProgramSettingsDir());
        SavedFormats = rtl::FormatSettings();
        FrmMain = new TFrmMain();
        if (WithDM) DM = new TDM();
        DM_Pref = new TDM_Pref();
        DM_Dlg = new TDM_Dlg();
        FrmPreferences = new TFrmPreferences();
        UFrmPreferences::LoadPreferences(IniPath(), true);
    }
    void TearDown() override
    {
        delete FrmPreferences;
        // Made by the dialog's statistics page at its first show.
        delete FrmSelectParamsForStatistics;
        delete DM_Dlg;
        delete DM_Pref;
        if (WithDM) {
            delete DM;
            DM = nullptr;
        }
        delete FrmMain;
        // What a test saved must not reach the tests that run after it.
        QDir(UFunc::GetProgramSettingsDir()).removeRecursively();
        UFunc::SetProgramDir(QString());
        rtl::FormatSettings() = SavedFormats;
    }

    static QString IniPath() { return UFrmPreferences::GetPreferencesFileName(); }
    static QString IniValue(const QString& section, const QString& key)
    {
        return rtl::TIniFile(IniPath()).ReadString(section, key, QStringLiteral("<none>"));
    }
    template <class T>
    static T* Find(const char* name)
    {
        T* w = FrmPreferences->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    static void Click(const char* button) { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }
    static void Open(const char* panel)
    {
        FrmPreferences->show();
        QTest::mouseClick(FrmPreferences->ItemPanel(QString::fromLatin1(panel)), Qt::LeftButton);
    }

    testsupport::TScriptedUI Ui;
    QTemporaryDir Program;
    rtl::TFormatSettings SavedFormats;
};

} // namespace preftest

#include "core/UBatFile.h"

#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

#include "core/UConsoleOutput.h"
#include "core/UMainWindow.h"
#include "platform/rtl/TextEncoding.h"

namespace {

// What a waiting caller learns of the run.
struct TWait {
    bool Done = false;
    TBatRun Answer;
};

// The console: runs the lines one after another and shows what they write.
class TFrmBatConsole : public QDialog {
public:
    TFrmBatConsole(const QStringList& Lines, const QString& WorkDir)
        : QDialog(UMainWindow::Form()), FLines(Lines), FWorkDir(WorkDir), FEnvironment(QProcessEnvironment::systemEnvironment())
    {
        setObjectName(QStringLiteral("FrmBatConsole"));
        setWindowTitle(QStringLiteral("Console"));
        setAttribute(Qt::WA_DeleteOnClose);
        resize(640, 360);
        auto* layout = new QVBoxLayout(this);
        MemoOutput = new QPlainTextEdit(this);
        MemoOutput->setObjectName(QStringLiteral("MemoOutput"));
        MemoOutput->setReadOnly(true);
        MemoOutput->setLineWrapMode(QPlainTextEdit::NoWrap);
        MemoOutput->setFont(QFont(QStringLiteral("monospace")));
        layout->addWidget(MemoOutput);
        auto* bottom = new QHBoxLayout();
        LabelStatus = new QLabel(QStringLiteral("Running..."), this);
        LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
        auto* close = new QPushButton(QStringLiteral("Close"), this);
        close->setObjectName(QStringLiteral("btnClose"));
        connect(close, &QPushButton::clicked, this, &QDialog::close);
        bottom->addWidget(LabelStatus, 1);
        bottom->addWidget(close);
        layout->addLayout(bottom);
    }

    ~TFrmBatConsole() override
    {
        // The console closed while a command runs: it goes with it.
        if (FProcess) {
            FProcess->disconnect(this);
            FProcess->kill();
            FProcess->waitForFinished(1000);
        }
        if (FWait) {
            FWait->Answer = Answer();
            FWait->Answer.Cancelled = true;
            FWait->Done = true;
        }
    }

    QPlainTextEdit* MemoOutput;
    QLabel* LabelStatus;
    // Told when the run ended or the console went.
    TWait* FWait = nullptr;

    void Start() { Next(); }

private:
    QStringList FLines;
    QString FWorkDir;
    QProcessEnvironment FEnvironment;
    int FIndex = 0;
    int FFailed = 0;
    bool FAllStarted = true;
    QList<int> FExitCodes;
    QProcess* FProcess = nullptr;
    QByteArray FPending;

    void Show(const QString& text) { MemoOutput->appendPlainText(text); }

    TBatRun Answer() const
    {
        TBatRun answer;
        answer.AllStarted = FAllStarted;
        answer.ExitCodes = FExitCodes;
        return answer;
    }

    void Failed(const QString& text)
    {
        ++FFailed;
        Show(text);
    }

    void Next()
    {
        while (FIndex < FLines.size()) {
            const QString line = FLines.at(FIndex++).trimmed();
            if (line.isEmpty()) continue;
            const QString word = line.section(u' ', 0, 0).toLower();
            const QString rest = line.section(u' ', 1).trimmed();
            if (word == QLatin1String("set") && rest.contains(u'=')) {
                // A batch names its variables without regard to case ("set nls_lang="); the
                // programs it runs here read them upper-case.
                const QString name = rest.section(u'=', 0, 0).trimmed().toUpper();
                for (const QString& key : FEnvironment.keys())
                    if (key.compare(name, Qt::CaseInsensitive) == 0) FEnvironment.remove(key);
                FEnvironment.insert(name, rest.section(u'=', 1));
                continue;
            }
            if (word == QLatin1String("del")) {
                QString path = rest;
                if (path.size() >= 2 && path.startsWith(u'"') && path.endsWith(u'"')) path = path.mid(1, path.size() - 2);
                if (!path.isEmpty() && QFileInfo(QDir(FWorkDir), path).exists()
                    && !QFile::remove(QFileInfo(QDir(FWorkDir), path).filePath()))
                    Failed(QStringLiteral("Could not delete \"%1\"").arg(path));
                continue;
            }
            if (RunProgram(line)) return;
        }
        Finish();
    }

    // Starts the line's program; false when it could not start (the run goes on).
    bool RunProgram(const QString& line)
    {
        QStringList args = QProcess::splitCommand(line);
        const QString program = args.isEmpty() ? QString() : args.takeFirst();
        Show(QStringLiteral("> ") + program);
        if (const unsigned error = UConsoleOutput::ProgramStartError(program, FWorkDir)) {
            FAllStarted = false;
            Failed(QStringLiteral("Could not start \"%1\": %2").arg(program, QString::fromLocal8Bit(std::strerror(int(error)))));
            return false;
        }
        FProcess = new QProcess(this);
        FProcess->setProgram(program);
        FProcess->setArguments(args);
        FProcess->setWorkingDirectory(FWorkDir);
        FProcess->setProcessEnvironment(FEnvironment);
        FProcess->setProcessChannelMode(QProcess::MergedChannels);
        FProcess->setStandardInputFile(QProcess::nullDevice());
        connect(FProcess, &QProcess::readyReadStandardOutput, this, [this] {
            QStringList lines;
            UConsoleOutput::AppendLines(FPending, FProcess->readAllStandardOutput(), lines);
            if (!lines.isEmpty()) Show(lines.join(u'\n'));
        });
        connect(FProcess, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
            QStringList lines;
            UConsoleOutput::AppendLines(FPending, FProcess->readAllStandardOutput(), lines);
            UConsoleOutput::FlushLines(FPending, lines);
            if (!lines.isEmpty()) Show(lines.join(u'\n'));
            FExitCodes.append(status == QProcess::NormalExit ? code : -1);
            if (status != QProcess::NormalExit || code != 0)
                Failed(QStringLiteral("Exit code %1").arg(status == QProcess::NormalExit ? code : -1));
            FProcess->deleteLater();
            FProcess = nullptr;
            Next();
        });
        connect(FProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
            if (e != QProcess::FailedToStart) return;
            FAllStarted = false;
            Failed(FProcess->errorString());
            FProcess->deleteLater();
            FProcess = nullptr;
            Next();
        });
        FProcess->start();
        return true;
    }

    void Finish()
    {
        if (FWait) {
            FWait->Answer = Answer();
            FWait->Done = true;
            FWait = nullptr;
        }
        if (FFailed == 0) {
            LabelStatus->setText(QStringLiteral("Finished."));
            close();
            return;
        }
        LabelStatus->setText(QStringLiteral("Finished with errors: %1 of the commands failed.").arg(FFailed));
    }
};

TFrmBatConsole* StartConsole(const QString& FileName, bool& Read)
{
    QFile f(FileName);
    Read = f.open(QIODevice::ReadOnly);
    if (!Read) return nullptr;
    const QStringList lines = rtl::DecodeText(f.readAll()).split(u'\n');
    f.close();
    auto* console = new TFrmBatConsole(lines, QFileInfo(FileName).absolutePath());
    console->show();
    return console;
}

} // namespace

TBatFile::TBatFile() : FFileName(QDir(QDir::tempPath()).filePath(QStringLiteral("ExpTempBatFile.bat"))) {}

void TBatFile::AddExec(const QString& ProgramFileName, const QStringList& Params)
{
    if (Params.size() % 2 != 0) throw EBatFile(QStringLiteral("BatFile.AddExec: AParams is invalid"));
    QString line = ProgramFileName.contains(u' ') ? u'"' + ProgramFileName + u'"' : ProgramFileName;
    for (qsizetype i = 0; i < Params.size(); i += 2) {
        const QString& key = Params.at(i);
        const QString& value = Params.at(i + 1);
        if (key.isEmpty() || value.isEmpty()) continue;
        const bool quoted = key == QLatin1String("QUERY") || key == QLatin1String("FILE") || key == QLatin1String("LOG")
                            || key == QLatin1String("PARFILE");
        line += u' ' + key + u'=' + (quoted ? u'"' + value + u'"' : value);
    }
    append(line);
}

void TBatFile::CreateBatFile()
{
    DeleteBatFile();
    QString text;
    for (const QString& line : std::as_const(*this)) text += line + u'\n';
    rtl::SaveTextFile(FFileName, text, rtl::TTextEncoding::Utf8, true);
}

void TBatFile::DeleteBatFile()
{
    if (QFileInfo::exists(FFileName) && !QFile::remove(FFileName))
        throw EBatFile(QStringLiteral("File \"%1\" not delete").arg(FFileName));
}

TBatRun TBatFile::Run()
{
    if (FDeleteAfterRun) append(QStringLiteral("del ") + FFileName);
    CreateBatFile();
    if (FWaitAfterRun) return ExecAndWait(FFileName);
    Exec(FFileName);
    return {};
}

void TBatFile::Exec(const QString& FileName)
{
    bool read = false;
    if (TFrmBatConsole* console = StartConsole(FileName, read)) console->Start();
}

TBatRun TBatFile::ExecAndWait(const QString& FileName)
{
    bool read = false;
    TFrmBatConsole* console = StartConsole(FileName, read);
    if (!console) {
        TBatRun unread;
        unread.AllStarted = false;
        return unread;
    }
    TWait wait;
    console->FWait = &wait;
    console->Start();
    QEventLoop loop;
    while (!wait.Done) loop.processEvents(QEventLoop::WaitForMoreEvents);
    return wait.Answer;
}

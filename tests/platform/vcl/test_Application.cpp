// The application object and the default dialog seam: where errors are shown, how message
// texts are shown, and dialogs whose parent goes away while they run.

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "support/Waiting.h"

namespace {

// Runs fn on the next modal widget once it is shown (within 5 s), then fn closes it.
void OnNextModal(std::function<void(QWidget*)> fn)
{
    // A modal dialog blocks its caller, so the action has to be set up before the dialog opens;
    // the timer then fires inside the dialog's own event loop.
    auto* timer = new QTimer;
    // Shared ownership keeps the deadline alive after this function returns, for as long as the
    // connected lambda exists.
    auto started = std::make_shared<QDeadlineTimer>(5000);
    QObject::connect(timer, &QTimer::timeout, [timer, started, fn] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            // Stopped before fn runs, so that events handled within fn cannot trigger it a second
            // time. deleteLater is needed because the timer is still emitting its signal here.
            timer->stop();
            timer->deleteLater();
            fn(w);
        } else if (started->hasExpired()) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal dialog appeared";
        }
    });
    timer->start(5);
}

// The default service (a test's scripted one is put aside).
struct TDefaultUI {
    TDefaultUI() : Previous(vcl::SetUIService(nullptr)) {}
    // Restoring in the destructor also covers a test that an ASSERT leaves early.
    ~TDefaultUI() { vcl::SetUIService(Previous); }
    vcl::TUIService* Previous;
};

} // namespace

TEST(Application, AnErrorRaisedOnAWorkerIsShownOnTheGuiThread)
{
    vcl::TApplication* app = vcl::Application();
    ASSERT_NE(app, nullptr);
    QList<Qt::HANDLE> threads;
    QStringList messages;
    // The handler set below captures locals by reference, so the previous one must be back before
    // the test returns; that is why it is restored ahead of the ASSERT at the end.
    auto previous = app->OnException;
    app->OnException = [&](QObject*, const rtl::Exception& e) {
        threads << QThread::currentThreadId();
        messages << e.Message();
    };
    QThread worker;
    auto* target = new QObject;
    target->moveToThread(&worker);
    // The target belongs to the worker thread, so it is deleted there, when that thread finishes,
    // and not from the test.
    QObject::connect(&worker, &QThread::finished, target, &QObject::deleteLater);
    worker.start();
    // The queued call makes the lambda run, and throw, in the worker's event loop instead of here.
    QMetaObject::invokeMethod(target, [] { throw rtl::Exception(QStringLiteral("failed on a worker")); },
                              Qt::QueuedConnection);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !messages.isEmpty(); }));
    worker.quit();
    EXPECT_TRUE(worker.wait(5000));
    app->OnException = previous;
    ASSERT_EQ(messages, QStringList{QStringLiteral("failed on a worker")});
    EXPECT_EQ(threads.first(), QThread::currentThreadId());
}

TEST(Application, MessageBoxesShowTheirTextAsPlainText)
{
    TDefaultUI ui;
    // Starts as the opposite of the expected format, so the check fails if the box was never
    // inspected.
    Qt::TextFormat format = Qt::RichText;
    QString shown;
    OnNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        format = box->textFormat();
        shown = box->text();
        box->done(QMessageBox::Ok);
    });
    vcl::UI().MessageBox(QStringLiteral("ORA-20001: <b>bad</b> & worse"), QStringLiteral("Error"), vcl::MB_OK);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shown, QStringLiteral("ORA-20001: <b>bad</b> & worse"));
}

TEST(Application, AMessageBoxOutlivesNoParentThatClosesWhileItRuns)
{
    TDefaultUI ui;
    auto* parent = new QWidget;
    parent->setAttribute(Qt::WA_DeleteOnClose);
    parent->show();
    // The message box is expected to take the active window as its parent, which the lambda checks
    // before deleting it.
    QApplication::setActiveWindow(parent);
    ASSERT_EQ(QApplication::activeWindow(), parent);
    // The QPointer turns null when the widget is destroyed, which the raw pointer cannot show.
    QPointer<QWidget> alive = parent;
    OnNextModal([&](QWidget* box) {
        EXPECT_EQ(box->parentWidget(), parent);
        delete parent;   // the window goes, and its children with it
    });
    int result = -1;
    EXPECT_NO_FATAL_FAILURE(result = vcl::UI().MessageBox(QStringLiteral("text"), QStringLiteral("c"), vcl::MB_YESNO));
    EXPECT_TRUE(alive.isNull());
    // A Yes/No box destroyed before an answer counts as No; -1 would mean that the call returned
    // nothing.
    EXPECT_EQ(result, vcl::IDNO);
}

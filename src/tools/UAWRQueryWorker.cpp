#include "tools/UAWRQueryWorker.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include "platform/dac/OraDataSet.h"
#include "platform/dac/OraSession.h"
#include "platform/rtl/SysUtils.h"

namespace UAWRQueryWorker {

namespace {

void Run(QObject* receiver, std::shared_ptr<dac::TOraQuery> query, bool open, std::function<void(dac::TOraQuery&)> work,
         std::function<void(const QString& error)> done)
{
    QPointer<QObject> self(receiver);
    (void)QtConcurrent::run([open, query = std::move(query), work = std::move(work), done = std::move(done), self]() mutable {
        QString error;
        try {
            dac::TOraSession::TRun run(query->Session(), query.get());
            if (open) query->Open();
            else query->Execute();
            if (work) work(*query);
        } catch (const rtl::Exception& e) {
            error = e.Message();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        if (!error.isEmpty()) {
            try {
                query->Close();
            } catch (...) {
                // The error above is the one to show.
            }
        }
        QMetaObject::invokeMethod(qApp, [query = std::move(query), done = std::move(done), self, error]() mutable {
            if (self) done(error);
        });
    });
}

} // namespace

void Open(QObject* receiver, std::shared_ptr<dac::TOraQuery> query, std::function<void(dac::TOraQuery&)> work,
          std::function<void(const QString& error)> done)
{
    Run(receiver, std::move(query), true, std::move(work), std::move(done));
}

void Execute(QObject* receiver, std::shared_ptr<dac::TOraQuery> query, std::function<void(const QString& error)> done)
{
    Run(receiver, std::move(query), false, {}, std::move(done));
}

} // namespace UAWRQueryWorker

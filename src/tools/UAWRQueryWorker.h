#pragma once
// Opens a query of the AWR dialogs and the sessions window on a worker over its session, so a session that another call
// holds never holds the dialog; what the worker reads of the rows it reads there too. The query
// belongs to the worker until `done` runs on the window's thread (only while the receiver lives);
// a break of the query's component ends a read under way.

#include <QString>

#include <functional>
#include <memory>

class QObject;
namespace dac { class TOraQuery; }

namespace UAWRQueryWorker {

void Open(QObject* receiver, std::shared_ptr<dac::TOraQuery> query, std::function<void(dac::TOraQuery&)> work,
          std::function<void(const QString& error)> done);
// Runs the query's statement (no rows) on a worker, handed back the same way.
void Execute(QObject* receiver, std::shared_ptr<dac::TOraQuery> query, std::function<void(const QString& error)> done);

}

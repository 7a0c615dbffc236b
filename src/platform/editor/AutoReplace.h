#pragma once
// The editors' auto-replace list: rules "value=replacement" that a typed word
// is replaced by, shared by all editors.

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace editor {

class TSyntaxMemo;

class TAutoReplace : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QStringList Items;          // "value=replacement", one rule each
    bool Enabled = true;
    bool IgnoreCase = true;
    bool MaintainCase = true;
    QPointer<TSyntaxMemo> Editor;   // the editor the list serves
};

} // namespace editor

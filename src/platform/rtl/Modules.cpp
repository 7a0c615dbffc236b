/*
 * Turns a module's name into a loaded library and looks up functions in it. Handles are cached per
 * name under one mutex, so a module is opened once even when several threads ask together. They
 * are never closed, so the function pointers handed out stay valid.
 */
#include "platform/rtl/Modules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <dlfcn.h>
#include <map>

#include "platform/rtl/SysUtils.h"

namespace rtl {

QString ModuleFile(const QString& name)
{
    const QString file = QStringLiteral("libkestrin_%1.so").arg(name);
    QStringList folders;
    // applicationDirPath needs the application object; before it exists only the built-in folder
    // is searched.
    if (QCoreApplication::instance()) folders << QCoreApplication::applicationDirPath();
    folders << QStringLiteral(KESTRIN_MODULE_DIR);
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(file);
        if (QFileInfo(path).isFile()) return path;
    }
    return QString();
}

void* ModuleFunction(const QString& name, const char* function)
{
    static QMutex lock;
    static std::map<QString, void*> loaded;
    QMutexLocker guard(&lock);
    // A new name starts as null and stays so when loading throws, so the next call tries again.
    void*& handle = loaded[name];
    if (!handle) {
        const QString path = ModuleFile(name);
        if (path.isEmpty())
            throw Exception(QStringLiteral("The program's module %1 (libkestrin_%1.so) is missing beside the program.").arg(name));
        // RTLD_NOW makes an unresolved function fail here, with a message, rather than at its
        // first call.
        handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            throw Exception(QStringLiteral("The program's module %1 cannot load: %2").arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(dlerror())));
    }
    void* entry = dlsym(handle, function);
    if (!entry)
        throw Exception(QStringLiteral("The program's module %1 lacks the function %2").arg(name, QString::fromLatin1(function)));
    return entry;
}

} // namespace rtl

/*
 * Loads a vendor's trader library from its folder beside the program and looks up its factory
 * function. Handles are never closed, so the returned addresses stay valid until the process ends.
 */
#include "localctp/family/CTPLibraryLoader.h"

#include <QCoreApplication>

#include <dlfcn.h>

namespace {
const char *const kFactorySymbol = "CreateFtdcTraderApi";
}

QString CTPLibraryLoader::libraryPath(const QString &vendorFolder)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/localctplib/") + vendorFolder
           + QStringLiteral("/thosttraderapi_se.so");
}

CTPLibraryLoader::Result CTPLibraryLoader::findFactory(const QString &vendorFolder, void **factory,
                                                       QString *detail)
{
    *factory = nullptr;
    const QByteArray path = libraryPath(vendorFolder).toUtf8();
    // RTLD_LOCAL keeps the vendors apart, as their libraries export the same factory name;
    // RTLD_NOW reports unresolved symbols here instead of at a later call.
    void *handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        *detail = QString::fromLocal8Bit(dlerror());
        return LibraryMissing;
    }
    // Clears any older error, so the message read after dlsym belongs to that lookup.
    dlerror();
    *factory = dlsym(handle, kFactorySymbol);
    if (*factory == nullptr) {
        const char *reason = dlerror();
        *detail = reason ? QString::fromLocal8Bit(reason) : QStringLiteral("%1 is null").arg(kFactorySymbol);
        return FactoryMissing;
    }
    return Loaded;
}

void *CTPLibraryLoader::optionalSymbol(const QString &vendorFolder, const char *name)
{
    const QByteArray path = libraryPath(vendorFolder).toUtf8();
    // Only a library already loaded; the reference this takes is never given
    // back, like findFactory's.
    void *handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    // Null means either not loaded or not exported.
    return handle == nullptr ? nullptr : dlsym(handle, name);
}

#pragma once

#include <QString>

// Finds the factory of a vendor's trader API library. The library is looked
// for only at <application directory>/localctplib/<vendor>/thosttraderapi_se.so
// (never relative to the working directory, where a planted file could be
// picked up), loaded with RTLD_NOW | RTLD_LOCAL and never unloaded.
class CTPLibraryLoader
{
public:
    enum Result {
        Loaded,
        LibraryMissing,
        FactoryMissing,
    };

    // The factory export "CreateFtdcTraderApi" of the vendor's library in
    // factory; detail holds the loader's reason on failure.
    static Result findFactory(const QString &vendorFolder, void **factory, QString *detail);

    // An export a library may have beside its factory: null when the
    // library (loaded by findFactory before) has none.
    static void *optionalSymbol(const QString &vendorFolder, const char *name);
    // int (API object*): the query spacing in milliseconds that the API
    // object's front stated when it connected; below 0 while it stated none.
    // A vendor's library of the CTP kind keeps its front's flow control
    // itself; ours tells the query schedule too.
    static constexpr const char *kFrontQueryIntervalSymbol = "FrontQueryIntervalMs";

    static QString libraryPath(const QString &vendorFolder);
};

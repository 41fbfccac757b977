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

    static QString libraryPath(const QString &vendorFolder);
};

#pragma once

#include <QString>

// The source and build trees of this build. They are compiled into one
// source only: a path on every test's command line would tie each compiled
// test to the folder it was built in, and a clone elsewhere could not reuse
// the compiler cache.
namespace TestPaths {

QString sourceDir();
QString binaryDir();

} // namespace TestPaths

/*
 * Returns the two tree paths from macros fixed at compile time.
 */
#include "support/TestPaths.h"

namespace TestPaths {

QString sourceDir()
{
    return QStringLiteral(VK_SOURCE_DIR);
}

QString binaryDir()
{
    return QStringLiteral(VK_BINARY_DIR);
}

} // namespace TestPaths

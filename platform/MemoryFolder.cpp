/*
 * Picks the folder for short-lived files, looking at /dev/shm afresh on every call.
 */
#include "platform/MemoryFolder.h"

#include <QDir>
#include <QFileInfo>

QString MemoryFolder::path()
{
    const QFileInfo shared(QStringLiteral("/dev/shm"));
    return shared.isDir() && shared.isWritable() ? shared.filePath() : QDir::tempPath();
}

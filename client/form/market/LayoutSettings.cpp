/*
 * Opens Settings.ini as a new object the caller owns, with the codec set before any value is read.
 */
#include "form/market/LayoutSettings.h"

#include "util/DataDirectory.h"
#include "util/DataFolderFile.h"

#include <QTextCodec>

std::unique_ptr<QSettings> LayoutSettings::open()
{
    auto settings = std::make_unique<QSettings>(
        DataFolderFile::pathToOpen(DataDirectory::filePath(QStringLiteral("Settings.ini"))), QSettings::IniFormat);
    settings->setIniCodec(QTextCodec::codecForName("UTF-8"));
    return settings;
}

#include "localStrategy/StrategyParamStore.h"

#include "util/DataDirectory.h"
#include "util/DataFolderFile.h"

#include <easylogging++.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryFile>

namespace {
const QString group = QStringLiteral("STRATEGY");

QString configPath()
{
    return DataDirectory::filePath(QStringLiteral("config.ini"));
}

// Anything but a regular file at the path is neither read nor written.
bool openable()
{
    QString why;
    if (DataFolderFile::openable(configPath(), &why))
        return true;
    LOG(ERROR) << QStringLiteral("策略参数文件%1%2，不予读写").arg(configPath(), why);
    return false;
}

// Qt parses a file once and hands later readers what it kept, with no error,
// while the file stays as it was: whether the file reads cleanly is seen on
// a private copy, which Qt parses afresh. A missing file reads as empty.
bool readsCleanly()
{
    if (!openable())
        return false;
    QFile file(configPath());
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/vk-strategy-XXXXXX.ini"));
    if (!copy.open() || copy.write(file.readAll()) < 0 || !copy.flush())
        return false;
    QSettings settings(copy.fileName(), QSettings::IniFormat);
    return settings.status() == QSettings::NoError;
}

QString read(const QString &key, bool *ok)
{
    const bool clean = readsCleanly();
    if (ok)
        *ok = clean;
    if (!clean && !openable())
        return QString();
    return QSettings(configPath(), QSettings::IniFormat).value(key).toString();
}
} // namespace

QString StrategyParamStore::unreadText()
{
    return QCoreApplication::translate("StrategyParamStore",
                                       "策略参数文件%1有无法读出的内容：已保存的策略参数可能未载入，"
                                       "本次输入的参数不会保存到该文件，以免覆盖其中的参数")
        .arg(configPath());
}

QString StrategyParamStore::defaultStrategy(bool *ok)
{
    return read(group + QStringLiteral("/DEFUALT_STRATEGY"), ok);
}

QString StrategyParamStore::param(const QString &type, bool *ok)
{
    return read(group + QLatin1Char('/') + type + QStringLiteral("/PARM"), ok);
}

bool StrategyParamStore::save(const QString &type, const QString &param, QString *failure)
{
    if (!readsCleanly()) {
        LOG(ERROR) << unreadText();
        if (failure)
            *failure = unreadText();
        return false;
    }
    QSettings settings(configPath(), QSettings::IniFormat);
    settings.beginGroup(group);
    settings.setValue(QStringLiteral("DEFUALT_STRATEGY"), type);
    settings.beginGroup(type);
    settings.setValue(QStringLiteral("PARM"), param);
    settings.endGroup();
    settings.endGroup();
    settings.sync();
    if (settings.status() == QSettings::NoError)
        return true;
    const QString text = QCoreApplication::translate("StrategyParamStore", "策略参数保存失败：%1").arg(configPath());
    LOG(ERROR) << text;
    if (failure)
        *failure = text;
    return false;
}

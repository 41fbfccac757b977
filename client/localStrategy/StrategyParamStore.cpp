#include "localStrategy/StrategyParamStore.h"

#include "util/DataDirectory.h"
#include "util/DataFolderFile.h"

#include <easylogging++.h>

#include <QSettings>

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
} // namespace

QString StrategyParamStore::defaultStrategy()
{
    if (!openable())
        return QString();
    QSettings settings(configPath(), QSettings::IniFormat);
    settings.beginGroup(group);
    return settings.value(QStringLiteral("DEFUALT_STRATEGY")).toString();
}

QString StrategyParamStore::param(const QString &type)
{
    if (!openable())
        return QString();
    QSettings settings(configPath(), QSettings::IniFormat);
    settings.beginGroup(group);
    settings.beginGroup(type);
    return settings.value(QStringLiteral("PARM")).toString();
}

bool StrategyParamStore::save(const QString &type, const QString &param)
{
    if (!openable())
        return false;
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
    LOG(ERROR) << QStringLiteral("策略参数保存失败：%1").arg(configPath());
    return false;
}

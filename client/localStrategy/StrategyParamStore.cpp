#include "localStrategy/StrategyParamStore.h"

#include "util/DataDirectory.h"

#include <easylogging++.h>

#include <QSettings>

namespace {
const QString group = QStringLiteral("STRATEGY");

QString configPath()
{
    return DataDirectory::filePath(QStringLiteral("config.ini"));
}
} // namespace

QString StrategyParamStore::defaultStrategy()
{
    QSettings settings(configPath(), QSettings::IniFormat);
    settings.beginGroup(group);
    return settings.value(QStringLiteral("DEFUALT_STRATEGY")).toString();
}

QString StrategyParamStore::param(const QString &type)
{
    QSettings settings(configPath(), QSettings::IniFormat);
    settings.beginGroup(group);
    settings.beginGroup(type);
    return settings.value(QStringLiteral("PARM")).toString();
}

bool StrategyParamStore::save(const QString &type, const QString &param)
{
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

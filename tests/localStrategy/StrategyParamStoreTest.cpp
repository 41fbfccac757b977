#include "localStrategy/StrategyParamStore.h"
#include "util/DataDirectory.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

TEST(StrategyParamStoreTest, RoundTripInTheDataDirectory)
{
    QTemporaryDir dir;
    DataDirectory::setPath(dir.path());
    EXPECT_TRUE(StrategyParamStore::defaultStrategy().isEmpty());
    EXPECT_TRUE(StrategyParamStore::param(QStringLiteral("TWAP")).isEmpty());

    ASSERT_TRUE(StrategyParamStore::save(QStringLiteral("定时拆单"), QStringLiteral("5;2;对;1;追;3")));
    ASSERT_TRUE(StrategyParamStore::save(QStringLiteral("TWAP"), QStringLiteral("60;5;4;2;对")));
    EXPECT_EQ(StrategyParamStore::defaultStrategy(), QStringLiteral("TWAP"));
    EXPECT_EQ(StrategyParamStore::param(QStringLiteral("定时拆单")), QStringLiteral("5;2;对;1;追;3"));
    EXPECT_EQ(StrategyParamStore::param(QStringLiteral("TWAP")), QStringLiteral("60;5;4;2;对"));

    // The keys as the file holds them: nested groups under "STRATEGY".
    QSettings file(dir.filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
    EXPECT_EQ(file.value(QStringLiteral("STRATEGY/DEFUALT_STRATEGY")).toString(), QStringLiteral("TWAP"));
    EXPECT_EQ(file.value(QStringLiteral("STRATEGY/TWAP/PARM")).toString(), QStringLiteral("60;5;4;2;对"));
    DataDirectory::setPath(QString());
}

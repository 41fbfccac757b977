#include "localStrategy/StrategyParamStore.h"
#include "util/DataDirectory.h"

#include "support/PlantedPath.h"

#include <gtest/gtest.h>

#include <QFile>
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

// Anything but a regular file at config.ini's path (a link, to a file or to
// nothing, a FIFO, a folder) is neither read nor written: the parameters
// read as none, a save is refused, what stands there stays, nothing is
// written through a link, and no read waits on a FIFO.
TEST(StrategyParamStoreTest, AnythingButAFileAtItsPathIsNeitherReadNorWritten)
{
    QTemporaryDir dir;
    DataDirectory::setPath(dir.path());
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    const QString outside = dir.filePath(QStringLiteral("outside.ini"));
    const QByteArray stored = "[STRATEGY]\nDEFUALT_STRATEGY=TWAP\nTWAP\\PARM=60;5;4;2;对\n";
    for (const PlantedPath &planted : PlantedPath::all()) {
        SCOPED_TRACE(planted.name);
        ASSERT_TRUE(planted.plant(path, outside, stored));
        EXPECT_TRUE(StrategyParamStore::defaultStrategy().isEmpty());
        EXPECT_TRUE(StrategyParamStore::param(QStringLiteral("TWAP")).isEmpty());
        EXPECT_FALSE(StrategyParamStore::save(QStringLiteral("VWAP"), QStringLiteral("1;2")));
        EXPECT_TRUE(planted.untouched(path, outside, stored));
        PlantedPath::remove(path);
    }
    DataDirectory::setPath(QString());
}

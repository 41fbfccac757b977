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
// read as none and said not read, a save is refused, what stands there
// stays, nothing is written through a link, and no read waits on a FIFO.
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
        bool ok = true;
        EXPECT_TRUE(StrategyParamStore::defaultStrategy(&ok).isEmpty());
        EXPECT_FALSE(ok);
        ok = true;
        EXPECT_TRUE(StrategyParamStore::param(QStringLiteral("TWAP"), &ok).isEmpty());
        EXPECT_FALSE(ok);
        EXPECT_FALSE(StrategyParamStore::save(QStringLiteral("VWAP"), QStringLiteral("1;2")));
        EXPECT_TRUE(planted.untouched(path, outside, stored));
        PlantedPath::remove(path);
    }
    DataDirectory::setPath(QString());
}

// A file damaged by hand reads in part: it says so, and a save leaves it as
// it is, as Qt would write back only the part it read (the TWAP parameters
// after the broken line would be lost).
TEST(StrategyParamStoreTest, AFileThatDoesNotReadCleanlyIsNotSavedInto)
{
    QTemporaryDir dir;
    DataDirectory::setPath(dir.path());
    const QByteArray damaged = "[STRATEGY]\nDEFUALT_STRATEGY=TWAP\n[broken\nx=\"open\n[STRATEGY]\n"
                               "TWAP\\PARM=\"60;5;4;2;x\"\n";
    {
        QFile file(dir.filePath(QStringLiteral("config.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    bool ok = true;
    EXPECT_EQ(StrategyParamStore::defaultStrategy(&ok), QStringLiteral("TWAP"));
    EXPECT_FALSE(ok);
    StrategyParamStore::param(QStringLiteral("TWAP"), &ok);
    EXPECT_FALSE(ok);
    QString failure;
    EXPECT_FALSE(StrategyParamStore::save(QStringLiteral("VWAP"), QStringLiteral("1;2;3;4;对"), &failure));
    EXPECT_EQ(failure, StrategyParamStore::unreadText());
    EXPECT_TRUE(failure.contains(dir.filePath(QStringLiteral("config.ini"))));
    QFile file(dir.filePath(QStringLiteral("config.ini")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), damaged);
    DataDirectory::setPath(QString());
}

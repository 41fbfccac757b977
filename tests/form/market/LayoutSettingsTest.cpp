#include "form/market/LayoutSettings.h"

#include "support/PlantedPath.h"
#include "util/DataDirectory.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The layout is kept in Settings.ini of the data folder. Anything but a
// regular file at its path (a link, to a file or to nothing, a FIFO, a
// folder) is neither read nor written: the run reads the default layout,
// what stands there stays, nothing is written through a link, and no read
// waits on a FIFO. Once the file is a file again, the layout is kept there.
TEST(LayoutSettingsTest, AnythingButAFileAtItsPathIsNeitherReadNorWritten)
{
    QTemporaryDir dir;
    DataDirectory::setPath(dir.path());
    const QString path = dir.filePath(QStringLiteral("Settings.ini"));
    const QString outside = dir.filePath(QStringLiteral("outside.ini"));
    const QByteArray stored = "[mainWindow]\nmarketIsHidden=true\n";
    for (const PlantedPath &planted : PlantedPath::all()) {
        SCOPED_TRACE(planted.name);
        ASSERT_TRUE(planted.plant(path, outside, stored));
        {
            const std::unique_ptr<QSettings> settings = LayoutSettings::open();
            EXPECT_FALSE(settings->contains(QStringLiteral("mainWindow/marketIsHidden")));
            settings->setValue(QStringLiteral("mainWindow/geometry"), QByteArray("saved"));
            settings->sync();
        }
        EXPECT_TRUE(planted.untouched(path, outside, stored));
        PlantedPath::remove(path);
    }
    LayoutSettings::open()->setValue(QStringLiteral("mainWindow/geometry"), QByteArray("saved"));
    EXPECT_EQ(LayoutSettings::open()->value(QStringLiteral("mainWindow/geometry")).toByteArray(), "saved");
    EXPECT_TRUE(QFile::exists(path));
    DataDirectory::setPath(QString());
}

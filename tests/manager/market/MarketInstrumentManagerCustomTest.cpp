#include "manager/market/MarketInstrumentManager.h"

#include "db/CustomInstrument.h"
#include "db/LocalDBManager.h"
#include "manager/market/ReferenceDataSamples.h"
#include "util/DataDirectory.h"

#include <QDir>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The watch list against a fresh client.sqlite in a temporary data
// directory, with a2105 and m2105 listed.
class MarketInstrumentManagerCustomTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        DataDirectory::setPath(m_dir.path());
        LocalDBManager::instance()->init();
        m_manager.setInstruments({sampleInstrument("a2105", "1"), sampleInstrument("m2105", "1")});
    }

    void TearDown() override { DataDirectory::setPath(QString()); }

    static QStringList storedIds()
    {
        QStringList ids;
        for (const CustomInstrument &row : LocalDBManager::instance()->getCustomInstrument())
            ids << row.instrumentid;
        ids.sort();
        return ids;
    }

    static void storeRow(const QString &instrumentID)
    {
        CustomInstrument row;
        row.instrumentid = instrumentID;
        ASSERT_TRUE(LocalDBManager::instance()->insertCustomInstrument(row));
    }

    // Makes every later statement on the watch-list table fail.
    void dropTable()
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "custom_test_breaker");
            db.setDatabaseName(m_dir.filePath("client.sqlite"));
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec("DROP TABLE CustomInstrument"));
        }
        QSqlDatabase::removeDatabase("custom_test_breaker");
    }

    QTemporaryDir m_dir;
    MarketInstrumentManager m_manager;
};

TEST_F(MarketInstrumentManagerCustomTest, AddStoresListedInstrumentsOnce)
{
    QSignalSpy changed(&m_manager, &MarketInstrumentManager::onCustomInstrumentChanged);
    m_manager.addCustomInstrument("a2105");
    m_manager.addCustomInstrument("a2105");
    // Not listed: neither the database nor the list is touched.
    m_manager.addCustomInstrument("c2105");

    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(storedIds(), QStringList{"a2105"});
    EXPECT_EQ(instrumentIds(m_manager.getCustomInstruments()), QStringList{"a2105"});
    EXPECT_EQ(m_manager.customInstruments().value("a2105").exchange, QString("DCE"));
}

TEST_F(MarketInstrumentManagerCustomTest, RemoveTakesOnlyWatchedInstruments)
{
    m_manager.addCustomInstrument("a2105");
    // In the database but not on the watch list.
    storeRow("m2105");
    QSignalSpy changed(&m_manager, &MarketInstrumentManager::onCustomInstrumentChanged);

    EXPECT_FALSE(m_manager.removeCustomInstrument("m2105"));
    EXPECT_FALSE(m_manager.removeCustomInstrument("c2105"));
    EXPECT_TRUE(m_manager.removeCustomInstrument("a2105"));
    EXPECT_FALSE(m_manager.removeCustomInstrument("a2105"));

    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(storedIds(), QStringList{"m2105"});
    EXPECT_TRUE(m_manager.getCustomInstruments().isEmpty());
}

TEST_F(MarketInstrumentManagerCustomTest, LoadSkipsRowsOfUnlistedInstrumentsAndKeepsThem)
{
    storeRow("m2105");
    storeRow("c2105");
    QSignalSpy changed(&m_manager, &MarketInstrumentManager::onCustomInstrumentChanged);

    m_manager.loadCustomInstruments();

    EXPECT_EQ(instrumentIds(m_manager.getCustomInstruments()), QStringList{"m2105"});
    EXPECT_EQ(storedIds(), (QStringList{"c2105", "m2105"}));
    EXPECT_EQ(changed.count(), 0);

    // Once c2105 is listed, the next load brings it back.
    m_manager.setInstruments({sampleInstrument("c2105", "1")});
    m_manager.loadCustomInstruments();
    EXPECT_EQ(instrumentIds(m_manager.getCustomInstruments()), (QStringList{"c2105", "m2105"}));
}

TEST_F(MarketInstrumentManagerCustomTest, DatabaseFailureChangesNothing)
{
    m_manager.addCustomInstrument("a2105");
    dropTable();
    QSignalSpy changed(&m_manager, &MarketInstrumentManager::onCustomInstrumentChanged);

    m_manager.addCustomInstrument("m2105");
    EXPECT_FALSE(m_manager.removeCustomInstrument("a2105"));

    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(instrumentIds(m_manager.getCustomInstruments()), QStringList{"a2105"});
}

} // namespace

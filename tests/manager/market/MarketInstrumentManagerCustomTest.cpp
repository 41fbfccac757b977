#include "manager/market/MarketInstrumentManager.h"

#include "db/CustomInstrument.h"
#include "db/LocalDBManager.h"
#include "manager/market/ReferenceDataSamples.h"
#include "db/UnreadableTable.h"
#include "support/StoreSettle.h"
#include "support/UserTextCapture.h"
#include "support/WaitFor.h"
#include "util/DataDirectory.h"

#include <QDir>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The watch list against a fresh client.sqlite in a temporary data
// directory, with a2105 and m2105 listed. The store thread reads and writes
// it: each step settles there before its outcome is looked at.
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
    settleStore();

    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(storedIds(), QStringList{"a2105"});
    EXPECT_EQ(instrumentIds(m_manager.getCustomInstruments()), QStringList{"a2105"});
    EXPECT_EQ(m_manager.customInstruments().value("a2105").exchange, QString("DCE"));
}

TEST_F(MarketInstrumentManagerCustomTest, RemoveTakesOnlyWatchedInstruments)
{
    m_manager.addCustomInstrument("a2105");
    settleStore();
    // In the database but not on the watch list.
    storeRow("m2105");
    QSignalSpy changed(&m_manager, &MarketInstrumentManager::onCustomInstrumentChanged);

    for (const char *id : {"m2105", "c2105", "a2105", "a2105"})
        m_manager.removeCustomInstrument(id);
    settleStore();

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
    settleStore();

    EXPECT_EQ(instrumentIds(m_manager.getCustomInstruments()), QStringList{"m2105"});
    EXPECT_EQ(storedIds(), (QStringList{"c2105", "m2105"}));
    // The views show the list read.
    EXPECT_EQ(changed.count(), 1);

    // Once c2105 is listed, the next load brings it back.
    m_manager.setInstruments({sampleInstrument("c2105", "1")});
    m_manager.loadCustomInstruments();
    settleStore();
    EXPECT_EQ(instrumentIds(m_manager.getCustomInstruments()), (QStringList{"c2105", "m2105"}));
}

TEST_F(MarketInstrumentManagerCustomTest, DatabaseFailureChangesNothing)
{
    m_manager.addCustomInstrument("a2105");
    settleStore();
    dropTable();
    QSignalSpy changed(&m_manager, &MarketInstrumentManager::onCustomInstrumentChanged);
    UserTextCapture user;

    m_manager.addCustomInstrument("m2105");
    m_manager.removeCustomInstrument("a2105");
    settleStore();

    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(instrumentIds(m_manager.getCustomInstruments()), QStringList{"a2105"});
    // The trader acted: told that it was not stored, and why.
    EXPECT_EQ(user.notices(QStringLiteral("合约m2105未能加入自选：本地数据库出错（no such table: CustomInstrument"), 1), 1);
    EXPECT_EQ(user.notices(QStringLiteral("合约a2105未能移除自选：本地数据库出错（no such table: CustomInstrument"), 1), 1);
}

// A watch list the database refused to read (another program holds the file
// past the busy wait, or the table is not there) is no empty one: the
// trader is told, the views show it as not loaded, nothing is added beside
// or removed from it, and a later try at the database's pace lists it.
TEST_F(MarketInstrumentManagerCustomTest, AWatchListTheDatabaseRefusedIsListedLaterAndNotChangedMeanwhile)
{
    storeRow("m2105");
    for (const UnreadableTable::How how : {UnreadableTable::LockedByAnotherConnection, UnreadableTable::Renamed}) {
        SCOPED_TRACE(UnreadableTable::nameOf(how));
        UserTextCapture user;
        MarketInstrumentManager manager(nullptr, {10, 50});
        manager.setInstruments({sampleInstrument("a2105", "1"), sampleInstrument("m2105", "1")});
        QSignalSpy changed(&manager, &MarketInstrumentManager::onCustomInstrumentChanged);
        auto unreadable =
            std::make_unique<UnreadableTable>(m_dir.filePath("client.sqlite"), QStringLiteral("CustomInstrument"), how);
        manager.loadCustomInstruments();
        settleStore();
        EXPECT_TRUE(manager.customInstrumentsUnread());
        EXPECT_EQ(manager.customNotLoadedText(), QStringLiteral("已保存的自选合约未能从本地数据库读出，暂未加载"));
        EXPECT_EQ(user.notices(QStringLiteral("自选合约未能从本地数据库读出：已保存的自选合约暂未加载，自选列表暂不列出；"
                                              "程序将定时重新读取，读出后即加载，无需重新启动程序；"
                                              "读出前不能加入或移除自选合约"),
                               1),
                  1);
        EXPECT_TRUE(waitFor([&] { return changed.count() >= 1; }));
        manager.addCustomInstrument("a2105");
        settleStore();
        unreadable.reset();
        EXPECT_EQ(user.notices(QStringLiteral("已保存的自选合约尚未从本地数据库读出，暂不能加入自选合约a2105：读出后再试"), 1),
                  1);
        EXPECT_TRUE(waitFor([&] { return !manager.customInstrumentsUnread(); }));
        EXPECT_EQ(user.notices(QStringLiteral("秒未能读取）：已保存的自选合约现已加载"), 1), 1);
        settleStore();
        EXPECT_EQ(instrumentIds(manager.getCustomInstruments()), QStringList{"m2105"});
        EXPECT_EQ(storedIds(), QStringList{"m2105"});
    }
}

} // namespace

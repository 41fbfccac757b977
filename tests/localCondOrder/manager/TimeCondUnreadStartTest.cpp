// A start of the time engine that cannot read its table.
#include "localCondOrder/manager/LocalTimeCondOrderManager.h"

#include "TimeCondEngineFixture.h"
#include "db/UnreadableTable.h"
#include "support/WaitFor.h"

#include <QDir>

#include <optional>

// The table is missing at the start: the stored order waits unarmed, the
// trader told; the trader's add, change and deletion are refused with words
// (none stands beside or over the stored order). Once the table is back,
// the engine reads it, says so, and the order, due then, goes out once.
TEST_F(LocalTimeCondOrderManagerTest, AStoredOrderGoesOutOnceTheTableReads)
{
    add(order("rb2405", "09:05:00"));
    ASSERT_EQ(rows(), QStringList{"1|0|1"});
    manager.reset();
    UserTextCapture user;
    std::optional<UnreadableTable> missing;
    missing.emplace(QDir(dir.path()).filePath(QStringLiteral("client.sqlite")), QStringLiteral("LocalTimeCond"),
                    UnreadableTable::Renamed);
    startManager();
    std::mutex refusalMutex;
    QStringList deletionsRefused;
    QObject::connect(manager.get(), &LocalTimeCondOrderManager::signalDeleteTimeCondOrderRefused, manager.get(),
                     [&](int, QString why) {
                         std::lock_guard<std::mutex> lock(refusalMutex);
                         deletionsRefused << why;
                     },
                     Qt::DirectConnection);
    EXPECT_EQ(user.notices(QStringLiteral("时间条件单未能从本地数据库读出：已保存的时间条件单暂未加载，不会触发；"
                                          "程序将定时重新读取，读出后即加载，无需重新启动程序；"
                                          "读出前不能新增、修改或删除时间条件单"),
                           1),
              1);
    tick("2024-01-03T09:05:00");
    EXPECT_TRUE(sent().empty());

    const QString refused = QStringLiteral("已保存的时间条件单尚未从本地数据库读出，暂不能%1：读出后再试");
    add(order("rb2405", "09:05:00"));
    EXPECT_EQ(user.notices(refused.arg(QStringLiteral("新增")), 1), 1);
    LocalTimeCondOrderModel changed = order("rb2405", "09:06:00");
    changed.id = 1;
    emit manager->signalUpdateLocalTimeCondOrderModel(changed);
    EXPECT_EQ(user.notices(refused.arg(QStringLiteral("修改")), 1), 1);
    emit manager->signalDeleteLocalTimeCondOrderModel(1);
    EXPECT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> lock(refusalMutex);
        return deletionsRefused == QStringList{refused.arg(QStringLiteral("删除"))};
    }));

    // Read while the order is due: checked at once, not at the next check.
    missing.reset();
    EXPECT_EQ(user.notices(QStringLiteral("秒未能读取）：已保存的时间条件单现已加载，照常触发"), 1), 1);
    sync();
    EXPECT_EQ(sqlite(QStringLiteral("select time from LocalTimeCond")), QStringList{"09:05:00"});
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_TRUE(waitFor([&] { return rows() == QStringList{"1|1|1"}; })) << qPrintable(rows().join(' '));
    tick("2024-01-03T09:05:15");
    EXPECT_EQ(sent().size(), 1u);
}

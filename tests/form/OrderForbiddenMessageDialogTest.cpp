/*
 * Checks the list of order refusals from two sides. One test drives the trade data manager until
 * its limits and duplicate guards raise events, partly from a second thread, and reads the rows
 * that arrive; another calls the dialog's slots directly to pin down the wording. The last test
 * moves a pretend panel area around the screen and checks where the dialog opens. Rows are read
 * from the table widget by column, as a user would see them.
 */
#include "form/OrderForbiddenMessageDialog.h"

#include "manager/trade/TraderDataFixture.h"
#include "support/WaitFor.h"

#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>

#include <thread>

namespace {

class OrderForbiddenMessageDialogTest : public TraderDataManagerFixture
{
protected:
    void SetUp() override
    {
        manager.addAccount(accountOf(1));
        manager.slotLOCTraderStatusChanged(id, TraderStatus_Disconnected);
        manager.slotLOCTraderStatusChanged(id, TraderStatus_Normal);
    }

    // Keys run from k0 to k(count - 1), so loadOrders(3) provides the k1 that the cancel check
    // below refers to.
    void loadOrders(int count)
    {
        QList<LOCOrderModel> orders;
        for (int i = 0; i < count; ++i)
            orders << orderOf(QStringLiteral("k%1").arg(i), "rb2601", LOCTradeDirectionType_Buy,
                              LOCTradeOffsetType_Open, 1);
        manager.slotLOCTraderOrderInit(id, orders);
    }

    QTableWidget *table() { return dialog.findChild<QTableWidget *>("tblOrderForbiddenDialog"); }
    // Every row must have an item in this column, since a missing one would be dereferenced as
    // null.
    QStringList column(int index)
    {
        QStringList texts;
        for (int row = 0; row < table()->rowCount(); ++row)
            texts << table()->item(row, index)->text();
        return texts;
    }

    const QString id = QStringLiteral("1");
    // The manager belongs to the base fixture, so it is built before the dialog that takes its
    // address and destroyed after it.
    OrderForbiddenMessageDialog dialog{nullptr, &manager};
};

TEST_F(OrderForbiddenMessageDialogTest, LimitsAlarmsAndDuplicatesBecomeNumberedRows)
{
    EXPECT_FALSE(dialog.isVisible());
    // The limits must stand before the orders load: three orders then meet the limit of 3, which
    // opens the dialog with the first row.
    risk.orderCountLimit = 3;
    risk.orderCountAction = 1;
    risk.openRepeatInterval = 500;
    risk.cancelRepeatInterval = 500;
    loadOrders(3);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(manager.orderTest(id), TraderDataManager::OrderTestProcessingResult_Forbid);
    // Confirming hides the dialog but keeps its rows, so the two from above still count towards
    // the four expected below.
    dialog.findChild<QPushButton *>("btnConfirm")->click();
    EXPECT_FALSE(dialog.isVisible());
    // The guards run on the engines' threads too; their signals arrive queued.
    std::thread engine([this] {
        // The first call of each pair only records the order or cancel, and the second is the
        // duplicate. Four calls therefore add two rows, which makes 2 + 2 = 4.
        manager.checkOrderDuplication(id, "rb2601", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 385.5, 2);
        manager.checkOrderDuplication(id, "rb2601", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 385.5, 2);
        manager.checkOrderCancelDuplication(id, "k1");
        manager.checkOrderCancelDuplication(id, "k1");
    });
    engine.join();
    // Joining the thread does not deliver its queued signals; they need this thread's event loop,
    // so the row count is waited for.
    ASSERT_TRUE(waitFor([&] { return table()->rowCount() == 4; }));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(column(0), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(column(2), QStringList({"acc1", "acc1", "acc1", "acc1"}));
    EXPECT_EQ(column(3), QStringList({"账号今日下单次数达到设定上限(3次)", "账号acc1被禁止下单",
                                      "账号acc1相同报单2笔（rb2601，385.5，2手，买，开）",
                                      "账号acc1相同撤单2笔（orderID为k1）"}));
    EXPECT_EQ(QDateTime::fromString(column(1).first(), "yyyy-MM-dd hh:mm:ss").isValid(), true);
    EXPECT_EQ(dialog.messages().size(), 4);
}

TEST_F(OrderForbiddenMessageDialogTest, TextsOfEachEvent)
{
    const AccountModel account = accountOf(7);
    // The text shows the limit of 100, not the 250 passed after it.
    dialog.accountTradeCountAlarmSlot(id, account, 100, 250);
    dialog.accountCancelCountAlarmSlot(id, account, 5, 5);
    // A result of Allow adds no row, which is why five calls leave only four texts.
    dialog.accountOrderJudgementSlot(id, account, TraderDataManager::OrderTestThresholdResult(2),
                                     TraderDataManager::OrderTestProcessingResult_Allow);
    // Closing today's position reads the same as a plain close. The price keeps all seven digits,
    // where six would give 12345.7.
    dialog.accountOrderDuplicationSlot(id, account, "IF2601", LOCTradeDirectionType_Sell,
                                       LOCTradeOffsetType_CloseToday, 12345.67, 1, 9, 3);
    // The instrument contains a place marker of its own, which must come through as text and not
    // be filled with the price or volume.
    dialog.accountOrderDuplicationSlot(id, account, "x%1", LOCTradeDirectionType_Buy, LOCTradeOffsetType_Close,
                                       0.000012, 10, 0, 2);
    EXPECT_EQ(column(3), QStringList({"账号今日成交次数达到设定上限(100次)", "账号今日撤单次数达到设定上限(5次)",
                                      "账号acc7相同报单3笔（IF2601，12345.67，1手，卖，平）",
                                      "账号acc7相同报单2笔（x%1，1.2e-05，10手，买，平）"}));
}

// Each new refusal opens the list beside the order panels, within the
// screen, every column in view; where no band beside them holds its columns
// it opens in its usual place.
TEST_F(OrderForbiddenMessageDialogTest, OpensBesideTheOrderPanels)
{
    const QRect screen = dialog.screen()->availableGeometry();
    // When besides is false, the frame is expected to overlap the panels, not merely allowed to.
    struct Case
    {
        const char *name;
        QRect panels;
        bool besides;
    };
    const Case cases[] = {
        {"panels in the lower half", QRect(screen.x(), screen.center().y(), screen.width(), screen.height() / 2), true},
        {"panels along the top", QRect(screen.topLeft(), QSize(screen.width(), screen.height() / 4)), true},
        // The band beside them is narrower than the list's columns.
        {"panels down the left edge", QRect(screen.topLeft(), QSize(screen.width() / 8, screen.height())), false},
        {"panels over the whole screen", screen, false},
    };
    const AccountModel account = accountOf(7);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialog.setOrderPanelsArea([&c] { return c.panels; });
        // Hidden first, so that the next alarm opens the dialog anew and its place is worked out
        // for this case.
        dialog.hide();
        dialog.accountTradeCountAlarmSlot(id, account, 100, 250);
        ASSERT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.frameGeometry().intersects(c.panels), !c.besides) << dialog.frameGeometry().x() << ","
                                                                            << dialog.frameGeometry().y();
        if (c.besides) {
            EXPECT_TRUE(screen.contains(dialog.frameGeometry()));
        }
        // Pending layout events are delivered first, since the scroll bar's visibility is only
        // settled after them.
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(table()->horizontalScrollBar()->isVisible());
    }
}

} // namespace

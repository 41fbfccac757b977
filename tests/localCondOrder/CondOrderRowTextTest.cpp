#include "localCondOrder/CondOrderRowText.h"

#include "form/market/SelectionColours.h"
#include "model/PositionStrategyModel.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(CondOrderRowTextTest, MovingStopShowsTheNearerTrigger)
{
    struct Case {
        qint32 compareCond;
        double base;
        double moved;
        const char *expected;
    };
    const Case cases[] = {
        {0, 3500, LocalPriceCondOrderModel::unsetPrice, "IF2406 最新价 连续1笔 >= 3500"},
        {0, 3500, 3480, "IF2406 最新价 连续1笔 >= 3480"},
        {0, 3500, 3520, "IF2406 最新价 连续1笔 >= 3500"},
        {1, 3500, 3520, "IF2406 最新价 连续1笔 <= 3520"},
        {1, 3500, 3480, "IF2406 最新价 连续1笔 <= 3500"},
    };
    for (const Case &c : cases) {
        LocalPriceCondOrderModel order;
        order.instrumentId = QStringLiteral("IF2406");
        order.sumCond = 1;
        order.compareCond = c.compareCond;
        order.basePriceCond = c.base;
        order.moveStopLossPrice = c.moved;
        EXPECT_EQ(CondOrderRowText::priceCondition(order), QString::fromUtf8(c.expected));
    }
}

TEST(CondOrderRowTextTest, StatesCarryTheirColours)
{
    QColor colour;
    EXPECT_EQ(CondOrderRowText::rollOverState(3, &colour), QStringLiteral("已完成"));
    EXPECT_EQ(colour, CondOrderRowText::triggeredColour());
    EXPECT_EQ(CondOrderRowText::rollOverState(9, &colour), QStringLiteral("未知"));
    EXPECT_EQ(colour, CondOrderRowText::stoppedColour());
    // An unknown price state writes no text and leaves the colour unset.
    QColor none;
    EXPECT_TRUE(CondOrderRowText::priceState(LocalCondOrderState(99), &none).isEmpty());
    EXPECT_FALSE(none.isValid());
}

// Every state of the lists has a colour of its own, and each reads on the
// lists' white rows and on their grey ones (the selected rows have theirs,
// SelectionColours).
TEST(CondOrderRowTextTest, EveryStateColourReadsOnTheRows)
{
    const struct
    {
        const char *states;
        QColor colour;
    } cases[] = {
        {"正常, 运行中", CondOrderRowText::runningColour()},
        {"暂停", CondOrderRowText::pausedColour()},
        {"已触发, 已完成", CondOrderRowText::triggeredColour()},
        {"已过期, 已停止, 停止, 未知", CondOrderRowText::stoppedColour()},
        {"未开始", CondOrderRowText::notStartedColour()},
        {"已触发 / 已过期 as the engine reports them", CondOrderRowText::reportedStateColour()},
    };
    QSet<QRgb> written;
    for (const auto &c : cases) {
        for (const QColor &row : {SelectionColours::rowBase, SelectionColours::alternateRowBase})
            EXPECT_GE(SelectionColours::contrast(c.colour, row), SelectionColours::readableContrast)
                << c.states << " on " << row.name().toStdString();
        written.insert(c.colour.rgb());
    }
    // The engine's reports read as the stopped states do.
    EXPECT_EQ(written.size(), 5);
    // A triggered row the engine reported stands out from one written so.
    EXPECT_NE(CondOrderRowText::reportedStateColour(), CondOrderRowText::triggeredColour());
}

TEST(CondOrderRowTextTest, TradedBasisAndSlippageReadToTheCent)
{
    EXPECT_EQ(CondOrderRowText::average(PositionStrategyModel::unknownAverage), QStringLiteral("--"));
    EXPECT_EQ(CondOrderRowText::average(10.2), QStringLiteral("10.20"));
    // The noise of two averages that match reads no loss.
    EXPECT_EQ(CondOrderRowText::average(3390.6 - (3390.4 + 3390.8) / 2), QStringLiteral("0.00"));
    EXPECT_EQ(CondOrderRowText::average(-4.5e-13), QStringLiteral("0.00"));
}

// An algorithmic order's run-log cell shows its last line; its tooltip shows
// that line whole, after the reason it stopped for once it stopped.
TEST(CondOrderRowTextTest, StrategyLogTipLeadsWithTheStopReason)
{
    const QString reason = QStringLiteral("交易状态异常，停止策略");
    const QString fill = QStringLiteral("[10:02:03] 策略收到成交推送，进度： 3/6");
    struct Case {
        qint32 status;
        QString stopReason;
        QStringList logs;
        QString line;
        QString tip;
    };
    const Case cases[] = {
        {StrategyStatus_Stopped, reason, {QStringLiteral("[10:00:00] 策略已经停止"), fill}, fill,
         QStringLiteral("停止原因：交易状态异常，停止策略\n") + fill},
        {StrategyStatus_Running, QString(), {fill}, fill, fill},
        // Stopped by the user: no reason to give.
        {StrategyStatus_Stopped, QString(), {fill}, fill, fill},
        {StrategyStatus_NotStarted, QString(), {}, QString(), QString()},
    };
    for (const Case &c : cases) {
        StrategyModel model;
        model.status = c.status;
        model.stopReason = c.stopReason;
        model.logs = c.logs;
        EXPECT_EQ(CondOrderRowText::strategyLogLine(model), c.line) << c.status;
        EXPECT_EQ(CondOrderRowText::strategyLogTip(model), c.tip) << c.status;
    }
}

/*
 * Drives the manual stop-loss and take-profit dialog of one held position through its widgets,
 * then checks the price orders it hands over, the messages it shows and its result. position()
 * builds the holding, the inherited services() supplies the collaborators, and run() works the
 * open dialog until it ends. What was sent is read from priceAdded, priceAnnounced and messages,
 * which outlive a dialog, so loops that compare them clear them first. summary() turns orders into
 * comparable text. Further tests call the price calculation directly, reach it through the
 * calculator window, or type raw keys to check refusals.
 */
#include "CondOrderDialogFixture.h"
#include "TypedEntry.h"

#include "localCondOrder/LocalManualStopLossDialog.h"
#include "localCondOrder/LocalManualStopLossPriceDialog.h"
#include "support/LogCapture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Today's and yesterday's lots are given apart because SHFE closes them under separate offsets;
// the total is derived, so 2 and 3 make 5. The last price of 3550 is what the dialog opens its
// stop and take-profit boxes with and what it falls back on without a quote. Tests that expect an
// untouched box to show 3550 depend on it.
LOCInvestorPositionModel position(const char *instrument, char direction, int today, int yesterday)
{
    LOCInvestorPositionModel model;
    model.instrumentId = QString::fromLatin1(instrument);
    model.direction = LOCTradeDirectionType(direction);
    model.hedge = LOCTradeHedgeType_Speculation;
    model.todayVolume = today;
    model.yesterdayVolume = yesterday;
    model.position = today + yesterday;
    model.lastPrice = 3550;
    model.accountId = QStringLiteral("7");
    model.accountName = QStringLiteral("880007");
    return model;
}

// An order as "offset,count,direction,compared price,comparison,base,link"
// with the link named "A" or "B" by the order of first appearance.
QStringList summary(const std::vector<LocalPriceCondOrderModel> &orders)
{
    // The link ids are QUuid values that an expectation can't know in advance, so their index in
    // this list stands for them: the first one seen becomes A, the next new one B. Orders showing
    // the same letter carry the same link.
    QList<QUuid> links;
    QStringList lines;
    for (const LocalPriceCondOrderModel &order : orders) {
        if (!links.contains(order.stopLossProfitOrderId))
            links << order.stopLossProfitOrderId;
        // Offset and direction are character codes, so QChar prints the character and not its
        // number. A stop on 5 lots at 3500 reads "1,5,1,0,1,3500.00,A": offset 1, 5 lots, sell,
        // compared price 0 (the last price), comparison 1 (at or below), base with two decimals,
        // first link.
        lines << QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
                     .arg(QChar(order.offset))
                     .arg(order.orderCount)
                     .arg(QChar(order.direction))
                     .arg(order.condOrderPriceType)
                     .arg(order.compareCond)
                     .arg(order.basePriceCond, 0, 'f', 2)
                     .arg(QChar('A' + links.indexOf(order.stopLossProfitOrderId)));
    }
    return lines;
}

} // namespace

using LocalManualStopLossDialogTest = CondOrderDialogTest;

TEST_F(LocalManualStopLossDialogTest, ShowsThePositionAndTheConditionsOfItsSide)
{
    struct Case {
        char direction;
        const char *shown;
        const char *takeProfit;
        const char *stop;
        const char *trailing;
    };
    // A long position takes its profit above the entered price and stops below it; a short one
    // mirrors both. The trailing condition points the same way as the plain stop.
    const Case cases[] = {
        {'0', "买", "当对手价大于止盈价：", "当最新价小于止损价：", "当最新价小于追踪止损价："},
        {'1', "卖", "当对手价小于止盈价：", "当最新价大于止损价：", "当最新价大于追踪止损价："},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.direction);
        LocalManualStopLossDialog dialog(position("rb2405", c.direction, 2, 3), nullptr, services());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("手动止盈止损"));
        EXPECT_EQ(child<QLineEdit>(dialog, "lineEdit_2")->text(), QStringLiteral("880007"));
        EXPECT_EQ(child<QLineEdit>(dialog, "lineEdit")->text(), QStringLiteral("rb2405"));
        EXPECT_EQ(child<QComboBox>(dialog, "comboBox_4")->currentText(), QString::fromUtf8(c.shown));
        // The side follows from the position, so the box shows it but doesn't let it be changed.
        EXPECT_FALSE(child<QComboBox>(dialog, "comboBox_4")->isEnabled());
        EXPECT_EQ(child<QLabel>(dialog, "label_8")->text(), QString::fromUtf8(c.takeProfit));
        EXPECT_EQ(child<QLabel>(dialog, "label_11")->text(), QString::fromUtf8(c.stop));
        EXPECT_EQ(child<QLabel>(dialog, "label_15")->text(), QString::fromUtf8(c.trailing));
        // The volume opens at the whole position, 2 of today plus 3 of yesterday. With no quote
        // set in this test, both price boxes take the position's 3550. The trailing box starts at
        // 0, which leaves the trailing stop out.
        EXPECT_EQ(child<QSpinBox>(dialog, "spinBox")->value(), 5);
        EXPECT_TRUE(child<QCheckBox>(dialog, "checkBox_2")->isChecked());
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(dialog, "doubleSpinBox_3")->value(), 3550);
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(dialog, "doubleSpinBox_4")->value(), 3550);
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(dialog, "doubleSpinBox_5")->value(), 0);
        EXPECT_EQ(child<QComboBox>(dialog, "comboBox_2")->itemText(2), QStringLiteral("最新价"));
        EXPECT_EQ(child<QPushButton>(dialog, "pushButton_3")->text(), QStringLiteral("保存"));
    }
}

// The orders "保存" hands the price engine, by exchange, volumes, the
// close-today box and the prices entered.
TEST_F(LocalManualStopLossDialogTest, SaveBuildsTheOrdersOfEachSide)
{
    struct Case {
        const char *name;
        LOCInvestorPositionModel position;
        int closeVolume;
        bool closeTodayFirst;
        double stop, takeProfit, trailing;
        QStringList orders;
        // Also the number of announcements expected, one for each order handed over.
        int sent;
    };
    // The direction is that of the closing order: 1 (sell) for a long position, 0 (buy) for a
    // short one. On DCE one order with offset 1 covers the volume. On SHFE offset 3 closes today's
    // lots and 4 yesterday's, and the checkbox picks which part is used up first: 4 lots out of 2
    // and 3 become 2 + 2 with today first, 3 + 1 with yesterday first.
    const Case cases[] = {
        {"long on DCE", position("m2405", '0', 2, 3), 5, true, 3500, 3600, 0,
         {"1,5,1,0,1,3500.00,A", "1,5,1,1,0,3600.00,A"}, 2},
        {"close volume above the position", position("m2405", '0', 2, 3), 8, true, 3500, 3600, 0,
         {"1,5,1,0,1,3500.00,A", "1,5,1,1,0,3600.00,A"}, 2},
        {"SHFE, close today first", position("rb2405", '0', 2, 3), 4, true, 3500, 3600, 0,
         {"3,2,1,0,1,3500.00,A", "4,2,1,0,1,3500.00,B", "3,2,1,1,0,3600.00,A", "4,2,1,1,0,3600.00,B"}, 4},
        {"SHFE, yesterday first", position("rb2405", '0', 2, 3), 4, false, 3500, 3600, 0,
         {"4,3,1,0,1,3500.00,A", "3,1,1,0,1,3500.00,B", "4,3,1,1,0,3600.00,A", "3,1,1,1,0,3600.00,B"}, 4},
        {"SHFE, nothing of today", position("rb2405", '0', 0, 3), 4, true, 3500, 0, 0,
         {"4,3,1,0,1,3500.00,A"}, 1},
        {"short stop and take-profit", position("m2405", '1', 1, 0), 1, true, 3600, 3500, 0,
         {"1,1,0,0,0,3600.00,A", "1,1,0,2,1,3500.00,A"}, 2},
        {"stop rounds half a tick up", position("sc2503", '0', 0, 1), 1, false, 351, 0, 0,
         {"4,1,1,0,1,352.00,A"}, 1},
        {"stop rounds to the nearest tick", position("m2405", '0', 0, 1), 1, true, 350.1, 0, 0,
         {"1,1,1,0,1,350.00,A"}, 1},
        {"everything 0", position("m2405", '0', 0, 1), 1, true, 0, 0, 0, {}, 0},
    };
    // A volume above the holding is cut to it: 8 becomes 5 on DCE, and 4 becomes 3 when there are
    // just yesterday's 3 lots. Stop and take-profit of the same offset share a link, so the split
    // cases read A, B, A, B. Prices land on the instrument's tick: 351 goes up to 352, 350.1 to
    // 350. With all three prices at 0 the dialog still accepts, but sends nothing.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        priceAdded.clear();
        priceAnnounced.clear();
        messages.clear();
        // Created before the dialog, so that log lines written from its construction on are
        // counted too.
        LogCapture log;
        LocalManualStopLossDialog dialog(c.position, nullptr, services());
        const int result = run(dialog, [&] {
            child<QSpinBox>(dialog, "spinBox")->setValue(c.closeVolume);
            child<QCheckBox>(dialog, "checkBox_2")->setChecked(c.closeTodayFirst);
            // The stop and take-profit boxes open at 3550, so they are set even where the case
            // wants 0; a box left alone would add an order at 3550.
            child<QDoubleSpinBox>(dialog, "doubleSpinBox_4")->setValue(c.stop);
            child<QDoubleSpinBox>(dialog, "doubleSpinBox_3")->setValue(c.takeProfit);
            child<QDoubleSpinBox>(dialog, "doubleSpinBox_5")->setValue(c.trailing);
            child<QPushButton>(dialog, "pushButton_3")->click();
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(summary(priceAdded), c.orders);
        EXPECT_EQ(int(priceAdded.size()), c.sent);
        EXPECT_TRUE(messages.isEmpty());
        // Each order handed over carries its words, which the engine says
        // once it stored it: the dialog says nothing itself, not even of an
        // order of no lot, which is never added.
        EXPECT_EQ(priceAnnounced.size(), c.sent);
        // The check above fixes the number of announcements and the filter requires the prefix in
        // all of them, so an extra or differently worded one fails the case.
        EXPECT_EQ(priceAnnounced.filter(QStringLiteral("用户添加持仓条件单：")).size(), c.sent);
        EXPECT_EQ(log.count(QStringLiteral("用户添加持仓条件单：")), 0);
    }
}

TEST_F(LocalManualStopLossDialogTest, OrderCarriesTheAccountThePriceRuleAndTheLink)
{
    LocalManualStopLossDialog dialog(position("m2405", '0', 0, 2), nullptr, services());
    run(dialog, [&] {
        child<QDoubleSpinBox>(dialog, "doubleSpinBox_4")->setValue(3500);
        // The stop gets price choice 0 with 3 ticks, the take-profit choice 1 with 4 ticks.
        // Comparing the two orders shows that the choice decides whether the ticks are carried
        // over.
        child<QComboBox>(dialog, "comboBox_3")->setCurrentIndex(0);
        child<QDoubleSpinBox>(dialog, "doubleSpinBox_2")->setValue(3);
        child<QDoubleSpinBox>(dialog, "doubleSpinBox_3")->setValue(3600);
        child<QComboBox>(dialog, "comboBox_2")->setCurrentIndex(1);
        child<QDoubleSpinBox>(dialog, "doubleSpinBox")->setValue(4);
        child<QPushButton>(dialog, "pushButton_3")->click();
    });
    // Fatal, because both elements are referenced right below. The stop comes first, the
    // take-profit second.
    ASSERT_EQ(priceAdded.size(), 2u);
    const LocalPriceCondOrderModel &stop = priceAdded[0];
    EXPECT_EQ(stop.id, 0);
    EXPECT_TRUE(stop.orderId.isEmpty());
    EXPECT_EQ(stop.condOrderState, LocalCondOrderState_Normal);
    EXPECT_EQ(stop.accountId, QStringLiteral("7"));
    EXPECT_EQ(stop.accountName, QStringLiteral("880007"));
    EXPECT_EQ(stop.validType, 1);
    EXPECT_EQ(stop.tradingDay, 20261214);
    EXPECT_EQ(stop.isValid, 1);
    EXPECT_EQ(stop.hedgeType, LOCTradeHedgeType_Speculation);
    EXPECT_EQ(stop.orderPriceType, '1');
    EXPECT_EQ(stop.priceTick, 3);
    EXPECT_DOUBLE_EQ(stop.orderPrice, 0);
    // An exact second can be expected here because the time doesn't come from the system clock.
    EXPECT_EQ(stop.creationTime, QStringLiteral("20261214 10:15:30"));
    EXPECT_EQ(stop.sumCond, 1);
    EXPECT_EQ(stop.isStopLossProfit, 2);
    // Both fields belong to the trailing stop, whose box stayed at 0. They then hold the marker
    // for an absent price, not 0.
    EXPECT_DOUBLE_EQ(stop.maxPrice, LocalPriceCondOrderModel::unsetPrice);
    EXPECT_DOUBLE_EQ(stop.moveStopLossPrice, LocalPriceCondOrderModel::unsetPrice);
    EXPECT_FALSE(stop.stopLossProfitOrderId.isNull());
    const LocalPriceCondOrderModel &profit = priceAdded[1];
    EXPECT_EQ(profit.orderPriceType, '2');
    EXPECT_EQ(profit.priceTick, 0); // adjustment only for the counter price
    // The link was checked for null above, which matters here: two null ids would also compare
    // equal.
    EXPECT_EQ(profit.stopLossProfitOrderId, stop.stopLossProfitOrderId);
    // The words describe the closing order and not the position: a long of 2 lots is sold. The
    // stop names the last price and the take-profit the counter price, matching compared price 0
    // and 1 in the orders.
    EXPECT_EQ(priceAnnounced,
              QStringList({QStringLiteral("用户添加持仓条件单：合约：m2405 ;当 最新价 小于等于 3500 时 卖 平仓 2 手，账号：880007"),
                           QStringLiteral("用户添加持仓条件单：合约：m2405 ;当 对手价 大于等于 3600 时 卖 平仓 2 手，账号：880007")}));
}

// The trailing stop alone: the base is the absent marker itself (a tick
// count of it would leave 32 bits for the 0.005 tick), the watermark the
// current price, from the quote or else the position.
TEST_F(LocalManualStopLossDialogTest, TrailingStopAloneKeepsTheBaseAbsent)
{
    struct Case {
        const char *name;
        const char *instrument;
        char direction;
        double trailing;
        double expectedWatermark;
    };
    const Case cases[] = {
        {"long, quoted", "T2503", '0', 100.005, 101.5},
        {"short, quoted", "T2503", '1', 103.005, 101.5},
        {"no quote", "m2405", '1', 3600, 3550},
    };
    // position() gives T2503 a last price of 3550 as well, so a watermark of 101.5 proves that the
    // quote was preferred. m2405 gets no quote here and shows the fallback.
    setQuote("T2503", 101.5f, 101.495f, 101.505f);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        priceAdded.clear();
        LOCInvestorPositionModel held = position(c.instrument, c.direction, 0, 1);
        LocalManualStopLossDialog dialog(held, nullptr, services());
        run(dialog, [&] {
            // Both boxes open at 3550 and would add a stop and a take-profit order of their own.
            // At 0 they leave the trailing stop as the single order.
            child<QDoubleSpinBox>(dialog, "doubleSpinBox_4")->setValue(0);
            child<QDoubleSpinBox>(dialog, "doubleSpinBox_3")->setValue(0);
            child<QDoubleSpinBox>(dialog, "doubleSpinBox_5")->setValue(c.trailing);
            child<QPushButton>(dialog, "pushButton_3")->click();
        });
        ASSERT_EQ(priceAdded.size(), 1u);
        const LocalPriceCondOrderModel &stop = priceAdded[0];
        // Compared exactly: a marker shifted by rounding to the tick would be a price like any
        // other and no longer the marker.
        EXPECT_EQ(stop.basePriceCond, LocalPriceCondOrderModel::unsetPrice);
        EXPECT_NEAR(stop.moveStopLossPrice, c.trailing, 1e-9);
        // Quotes are set as floats, hence a wider tolerance than for the entered trailing price.
        EXPECT_NEAR(stop.maxPrice, c.expectedWatermark, 1e-4);
        // The trailing stop compares like a plain stop: at or below the level (1) for a long
        // position, at or above it (0) for a short one.
        EXPECT_EQ(stop.compareCond, c.direction == '0' ? 1 : 0);
    }
}

// Prices entered and a close volume, but no lot of either offset to close
// on SHFE: said before the dialog closes.
TEST_F(LocalManualStopLossDialogTest, NothingToCloseIsSaid)
{
    LocalManualStopLossDialog dialog(position("rb2405", '0', 0, 0), nullptr, services());
    const int result = run(dialog, [&] {
        // A volume of 0 would be refused before orders are built, so 1 is entered to get past that
        // check. Spread over 0 lots of today and 0 of yesterday it yields no order, although both
        // prices stand at 3550.
        child<QSpinBox>(dialog, "spinBox")->setValue(1);
        child<QPushButton>(dialog, "pushButton_3")->click();
    });
    // The dialog closes as accepted after this message, unlike the refusals of an invalid entry,
    // which keep it open.
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(priceAdded.empty());
    EXPECT_EQ(messages, QStringList{QStringLiteral("提示|平仓数量为0，止盈止损单未添加")});
}

TEST_F(LocalManualStopLossDialogTest, UnknownInstrumentKeepsTheDialogOpen)
{
    LocalManualStopLossDialog dialog(position("zz9999", '0', 1, 1), nullptr, services());
    bool openAfterSave = false;
    const int result = run(dialog, [&] {
        child<QPushButton>(dialog, "pushButton_3")->click();
        // Read inside the callback, while the dialog can still be up. The Rejected result below
        // comes from ending the dialog afterwards, so the two checks together show that the click
        // itself didn't close it.
        openAfterSave = dialog.isVisible();
    });
    EXPECT_TRUE(openAfterSave);
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(priceAdded.empty());
}

// The calculator's price per base, distance and side; None leaves the box
// at its 1234.
TEST_F(LocalManualStopLossDialogTest, CalculatedPrices)
{
    // None of the cases calculates this price, so finding it afterwards proves that the box wasn't
    // written.
    constexpr double unchanged = 1234;
    struct Case {
        const char *name;
        const char *instrument;
        char direction;
        double param;
        int paramType;
        int baseType;
        bool stop;
        double expected;
    };
    setQuote("IF2501", 3500, 3499.8f, 3500.2f);
    setQuote("m2405", 3500, 3499, 3501);
    // There is a bid and an ask but no last price. The fallback is the position's 3550 and not the
    // book: 10 ticks of 1 above it make 3560.
    setQuote("rb2405", InstrumentQuoteModel::absentPrice, 3499, 3501);
    // paramType 0 counts ticks, 1 is an amount, 2 a share of the margin; baseType 0 is the average
    // position price, 1 the position cost, 2 the last price. Long take-profits and short stops add
    // the distance, the other two subtract it. 5 ticks of 0.2 move 3500 by 1. On m2405 an amount
    // of 1000 moves the price by 100, and 1005 gives 100.5, rounded up to 101. The margin case
    // takes 0.1 of 20000, and 2000 at the same ratio is 200: 3500 - 200 = 3300.
    const Case cases[] = {
        {"5 ticks of 0.2 up", "IF2501", '0', 5, 0, 2, false, 3501},
        {"5 ticks of 0.2 down", "IF2501", '0', 5, 0, 2, true, 3499},
        {"amount of 100 ticks", "m2405", '0', 1000, 1, 2, false, 3600},
        {"amount rounds up", "m2405", '0', 1005, 1, 2, false, 3601},
        {"amount of exactly 11 ticks of 0.005", "T2503", '0', 0.55, 1, 1, false, 3400.055},
        {"margin ratio", "m2405", '0', 0.1, 2, 2, true, 3300},
        {"average position price", "m2405", '0', 10, 0, 0, false, 3450},
        {"position cost", "m2405", '0', 10, 0, 1, false, 3410},
        {"short stop from the last price", "m2405", '1', 10, 0, 2, true, 3510},
        {"short take-profit", "m2405", '1', 10, 0, 2, false, 3490},
        {"absent last falls back on the position", "rb2405", '0', 10, 0, 2, false, 3560},
        // Shown as it is, for saving to refuse: at 0 the stop would be
        // left out without a word.
        {"below zero stays below zero", "m2405", '0', 4000, 0, 2, true, -500},
        {"unknown kind of distance", "m2405", '0', 10, 7, 2, false, 3500},
        {"unknown instrument", "zz9999", '0', 10, 0, 2, false, unchanged},
    };
    // On T2503 an amount of 0.55 is a distance of 0.055, exactly 11 ticks. A floating-point
    // quotient a hair above 11 must not be rounded up to 12, which would show 3400.06. An unknown
    // kind of distance adds nothing and shows the base itself, while an unknown instrument leaves
    // the box alone.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LOCInvestorPositionModel held = position(c.instrument, c.direction, 2, 3);
        // The average is weighted by volume: (2 * 3500 + 3 * 3400) / 5 = 3440, and 10 ticks of 1
        // make 3450. A plain mean of the two prices would end at 3460 and fail the case.
        held.todayAveragePrice = 3500;
        held.yesterdayAveragePrice = 3400;
        held.openAveragePrice = 3400;
        held.margin = 20000;
        LocalManualStopLossDialog dialog(held, nullptr, services());
        auto *box = child<QDoubleSpinBox>(dialog, "doubleSpinBox_5");
        box->setValue(unchanged);
        // The result goes into whichever box is passed, and the stop flag, not the box, decides
        // the direction. That is why the trailing box can serve take-profit cases here.
        dialog.setCalculatedPrice(c.param, c.paramType, c.baseType, box, c.stop);
        EXPECT_NEAR(box->value(), c.expected, 1e-6);
    }
}

// Average price of a position of 0 has no value: the box stays.
TEST_F(LocalManualStopLossDialogTest, CalculatorLeavesTheBoxForAnEmptyPosition)
{
    LocalManualStopLossDialog dialog(position("m2405", '0', 0, 0), nullptr, services());
    auto *box = child<QDoubleSpinBox>(dialog, "doubleSpinBox_4");
    box->setValue(3333);
    // This asks for 5 ticks from the average position price. With no lots the weighted average
    // would divide by 0, so the entered 3333 has to survive.
    dialog.setCalculatedPrice(5.0, 0, 0, box, true);
    EXPECT_DOUBLE_EQ(box->value(), 3333);
}

// "快速计算" asks the calculator and writes its answer into the box beside
// the button; "取消" and a parameter of 0 leave the box.
TEST_F(LocalManualStopLossDialogTest, QuickCalculationButtons)
{
    struct Case {
        const char *button;
        const char *box;
        double param;
        bool confirm;
        double expected;
    };
    // The quote of 3500 differs on purpose from the 3550 the boxes open with. Had the cancelled
    // calculation been written, the box would show 3490, and with a parameter of 0 it would show
    // 3500.
    setQuote("m2405", 3500, 3499, 3501);
    const Case cases[] = {
        {"pushButton", "doubleSpinBox_3", 10, true, 3510},
        {"pushButton_2", "doubleSpinBox_4", 10, true, 3490},
        {"pushButton_5", "doubleSpinBox_5", 20, true, 3480},
        {"pushButton_2", "doubleSpinBox_4", 10, false, 3550},
        {"pushButton_2", "doubleSpinBox_4", 0, true, 3550},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        LocalManualStopLossDialog dialog(position("m2405", '0', 1, 1), nullptr, services());
        run(dialog, [&] {
            // Prepared before the click, because the calculator is modal and has to be answered
            // while the click is still being handled. Base index 2 is the last price and kind
            // index 0 is ticks, so 10 gives 3510 for the take-profit and 3490 for the stop. The
            // trailing button subtracts as well: 3500 - 20 = 3480.
            answerNextModal(QStringLiteral("LocalManualStopLossPriceDialogClass"), [&](QDialog &calculator) {
                EXPECT_EQ(calculator.windowTitle(), QStringLiteral("计算止盈止损价"));
                child<QComboBox>(calculator, "comboBox_3")->setCurrentIndex(2);
                child<QComboBox>(calculator, "comboBox")->setCurrentIndex(0);
                child<QDoubleSpinBox>(calculator, "doubleSpinBox_5")->setValue(c.param);
                child<QPushButton>(calculator, c.confirm ? "pushButton_3" : "pushButton_4")->click();
            });
            child<QPushButton>(dialog, c.button)->click();
        });
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(dialog, c.box)->value(), c.expected);
    }
}

TEST(LocalManualStopLossPriceDialogTest, KeepsItsAnswerOnlyWhenConfirmed)
{
    // The window is neither shown nor executed; the button clicks set its result directly.
    LocalManualStopLossPriceDialog calculator;
    EXPECT_EQ(calculator.size(), QSize(384, 154));
    EXPECT_EQ(calculator.findChild<QComboBox *>("comboBox")->itemText(2), QStringLiteral("保证金比例"));
    EXPECT_EQ(calculator.findChild<QComboBox *>("comboBox_3")->itemText(1), QStringLiteral("持仓成本"));
    calculator.findChild<QDoubleSpinBox *>("doubleSpinBox_5")->setValue(2.5);
    calculator.findChild<QComboBox *>("comboBox")->setCurrentIndex(1);
    calculator.findChild<QPushButton *>("pushButton_4")->click();
    EXPECT_EQ(calculator.result(), QDialog::Rejected);
    // A new QDialog already reports Rejected, so the 0 is the telling check: the 2.5 in the box
    // wasn't taken over on cancel.
    EXPECT_DOUBLE_EQ(calculator.paramValue, 0);
    // The same object goes on. The 2.5 and index 1 are still in its widgets after the cancel, so
    // confirming delivers them together with the base chosen here.
    calculator.findChild<QComboBox *>("comboBox_3")->setCurrentIndex(2);
    calculator.findChild<QPushButton *>("pushButton_3")->click();
    EXPECT_EQ(calculator.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(calculator.paramValue, 2.5);
    EXPECT_EQ(calculator.paramType, 1);
    EXPECT_EQ(calculator.basePriceType, 2);
}

// Each price and the close volume are what the trader typed, a sign
// included, or "保存" is refused naming the field and the dialog stays open;
// a price of 0 leaves its side out. The keys go into one box of a form that
// starts with both prices at 3550 and a close volume of 2, and "保存" is
// clicked with the mouse.
TEST_F(LocalManualStopLossDialogTest, TypedPricesAndVolumeAreTakenOrRefusedNamingTheField)
{
    const struct {
        const char *box;
        const char *keys;
        const char *refusal;
        // Stop first, then take-profit: {2, 2} is both, {2} the take-profit alone, and an empty
        // list means nothing was sent.
        std::vector<int> volumes; // of the orders sent
        double stopBase;          // of the stop order, when there is one
    } cases[] = {
        {"doubleSpinBox_4", "-3", "价格错误|止损价-3不能小于0", {}, 0},
        {"doubleSpinBox_4", "abc", "价格错误|止损价abc不是有效的数字", {}, 0},
        {"doubleSpinBox_4", "1e20", "价格错误|止损价1e20超出有效范围", {}, 0},
        // 0 and an emptied box leave the stop out.
        {"doubleSpinBox_4", "0", nullptr, {2}, 0},
        {"doubleSpinBox_4", "", nullptr, {2}, 0},
        // Off the tick: on the nearest one.
        {"doubleSpinBox_4", "3400.6", nullptr, {2, 2}, 3401},
        // A stop is a level, not an order price: beyond the day's limits it
        // waits for a later day.
        {"doubleSpinBox_4", "9000", nullptr, {2, 2}, 9000},
        {"doubleSpinBox_3", "-1", "价格错误|止盈价-1不能小于0", {}, 0},
        {"doubleSpinBox_5", "-3", "价格错误|追踪止损价-3不能小于0", {}, 0},
        {"spinBox", "-3", "手数错误|平仓数量-3必须大于0", {}, 0},
        {"spinBox", "0", "手数错误|平仓数量0必须大于0", {}, 0},
        {"spinBox", "", "手数错误|平仓数量为空，请输入平仓数量", {}, 0},
        {"spinBox", "abc", "手数错误|平仓数量abc不是有效的整数", {}, 0},
        {"spinBox", "1e20", "手数错误|平仓数量1e20不是有效的整数", {}, 0},
        {"spinBox", "1", nullptr, {1, 1}, 3550},
    };
    // 1e20 is a number too large for a price box, but no integer at all for the volume box, so the
    // two refusals differ. 3400.6 is taken and moved to 3401 on a tick of 1.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.keys);
        priceAdded.clear();
        messages.clear();
        LocalManualStopLossDialog dialog(position("m2405", '0', 1, 1), nullptr, services());
        // Found through the common base class, so the integer box and the decimal boxes go through
        // the same typing code.
        auto *box = child<QAbstractSpinBox>(dialog, c.box);
        QList<QAbstractSpinBox *> others;
        for (const char *name : {"doubleSpinBox_3", "doubleSpinBox", "doubleSpinBox_4", "doubleSpinBox_5",
                                 "doubleSpinBox_2", "spinBox"})
            others << child<QAbstractSpinBox>(dialog, name);
        QString shown;
        bool openAfterSave = false;
        const int result = run(dialog, [&] {
            shown = typeAndClick(box, QString::fromUtf8(c.keys), child<QPushButton>(dialog, "pushButton_3"), others);
            openAfterSave = dialog.isVisible();
        });
        // What was typed stays typed, whatever took the focus.
        EXPECT_EQ(shown.toStdString(), c.keys);
        std::vector<int> volumes;
        for (const LocalPriceCondOrderModel &order : priceAdded) {
            volumes.push_back(order.orderCount);
            // Compared price 0 marks the stop; the take-profit of a long position has 1 and keeps
            // its 3550.
            if (order.condOrderPriceType == 0) {
                EXPECT_DOUBLE_EQ(order.basePriceCond, c.stopBase);
            }
        }
        EXPECT_EQ(volumes, c.volumes);
        if (c.refusal) {
            // An entry reads "title|text". Joining them all makes a second message fail the
            // comparison too.
            EXPECT_EQ(messages.join('|').toStdString(), c.refusal);
            EXPECT_TRUE(openAfterSave);
            EXPECT_EQ(result, QDialog::Rejected);
        } else {
            EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
            EXPECT_EQ(result, QDialog::Accepted);
        }
    }
}

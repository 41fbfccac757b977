/*
 * Runs the conditional order dialog in its three uses, a new order from the order entry, a stored
 * price order and a stored time order to modify, and checks what it shows and what it hands over.
 * The fixture's services() supply quotes and instruments and collect the results: new orders in
 * priceAdded and timeAdded, modified ones in priceUpdated and timeUpdated, and box texts as
 * "title|text" in messages. run() executes the dialog with the given actions and returns its
 * result. The collections are shared by all dialogs of a test, so loops over cases clear them
 * first. A case without a message or refusal is one whose order must be taken.
 */
#include "CondOrderDialogFixture.h"
#include "TypedEntry.h"

#include "localCondOrder/LocalCondOrderConfirmDialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>

namespace {

// The order goes to two accounts, A with ratio 1 and B with secondRatio, and each gets a record of
// its own. With the defaults B's share is 2 x 0.4 = 0.8, which comes to no lot, so tests that
// expect two records pass another volume or ratio. Price type '1' shows as "对手价"; '5' uses the
// typed price.
OrderInputModel entered(const char *instrument, int priceType = '1', double price = 3500, int volume = 2,
                        double secondRatio = 0.4)
{
    OrderInputModel order;
    order.instrumentId = QString::fromLatin1(instrument);
    order.volume = volume;
    order.priceType = priceType;
    order.price = price;
    order.accounts = {{QStringLiteral("1"), QStringLiteral("A"), 1.0},
                      {QStringLiteral("2"), QStringLiteral("B"), secondRatio}};
    return order;
}

void click(QWidget &dialog, const char *name)
{
    // Looked up as QAbstractButton, so one helper serves radio buttons and push buttons. click()
    // moves no focus; tests about typed text use the mouse helpers instead.
    child<QAbstractButton>(dialog, name)->click();
}

// A paused position stop of account 7, as the list hands it over.
LocalPriceCondOrderModel storedStop()
{
    // Several values lie outside what the form can show, to pin down what a modification does to
    // them: hedge type '5' is not in the list, 150 is above the count box's 99, and 3500.456 has
    // more decimals than the price box. The id is random, so it can only match if it was carried
    // over.
    LocalPriceCondOrderModel order;
    order.id = 41;
    order.orderId = QStringLiteral("old");
    order.condOrderState = LocalCondOrderState_Paused;
    order.accountId = QStringLiteral("7");
    order.accountName = QStringLiteral("880007");
    order.validType = 1;
    order.tradingDay = 20261210;
    order.instrumentId = QStringLiteral("m2405");
    order.direction = LOCTradeDirectionType_Sell;
    order.offset = LOCTradeOffsetType_Close;
    order.hedgeType = LOCTradeHedgeType(LOCTradeHedgeType('5'));
    order.orderCount = 3;
    order.orderPriceType = '1';
    order.creationTime = QStringLiteral("20261210 09:01:02");
    order.condOrderPriceType = 0;
    order.sumCond = 150;
    order.compareCond = 1;
    order.basePriceCond = 3500.456;
    order.isStopLossProfit = 2;
    order.maxPrice = 3560;
    order.moveStopLossPrice = 3540;
    order.stopLossProfitOrderId = QUuid::createUuid();
    order.priceTick = 2;
    return order;
}

} // namespace

using LocalCondOrderConfirmDialogTest = CondOrderDialogTest;

TEST_F(LocalCondOrderConfirmDialogTest, NewOrderShowsTheEnteredOrder)
{
    // IF2501 has a tick of 0.2, from which the price box takes one decimal and a step of 0.2. Its
    // opening value is the ask, the last argument.
    setQuote("IF2501", 3500, 3499.8f, 3500.2f);
    LocalCondOrderConfirmDialog dialog(entered("IF2501", '1', 0, 2, 2), nullptr, services());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("条件单设置"));
    EXPECT_EQ(dialog.size(), QSize(491, 361));
    EXPECT_EQ(child<QLabel>(dialog, "label")->text(), QStringLiteral("合约：IF2501 价格：对手价 数量：2 账号：A(1)、B(2)"));
    EXPECT_EQ(child<QTabWidget>(dialog, "tabWidget")->tabText(0), QStringLiteral("条件单"));
    auto *price = child<QDoubleSpinBox>(dialog, "doubleSpinBox");
    EXPECT_EQ(price->decimals(), 1);
    EXPECT_FLOAT_EQ(float(price->singleStep()), 0.2f);
    // The ask is a float, and 3500.2f is really about 3500.19995. It meets this narrow tolerance
    // only because the box rounds it to its one decimal.
    EXPECT_NEAR(price->value(), 3500.2, 1e-9);
    EXPECT_FALSE(child<QTimeEdit>(dialog, "timeEdit")->isEnabled());
    // The time box has its starting value of 14:55 even while the price kind leaves it disabled.
    EXPECT_EQ(child<QTimeEdit>(dialog, "timeEdit")->time(), QTime(14, 55));
    EXPECT_TRUE(child<QRadioButton>(dialog, "priceCondRadiobtn")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(dialog, "buy")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(dialog, "openRadiobtn")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(dialog, "currentRadiobtn")->isChecked());
    const auto items = [&](const char *name) {
        QStringList texts;
        auto *box = child<QComboBox>(dialog, name);
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };
    EXPECT_EQ(items("condOrderPriceCbx"), (QStringList{"最新价", "买一价", "卖一价"}));
    EXPECT_EQ(items("condOrderCompareCbx"), (QStringList{">=", "<="}));
    EXPECT_EQ(items("comboBox"), (QStringList{"投机", "套利", "套保"}));
    EXPECT_EQ(child<QSpinBox>(dialog, "spinBox")->value(), 1);

    // Switching the kind enables the inputs of that kind and disables those of the other, in both
    // directions.
    click(dialog, "timeCondRadiobtn");
    EXPECT_TRUE(child<QTimeEdit>(dialog, "timeEdit")->isEnabled());
    EXPECT_FALSE(price->isEnabled());
    EXPECT_FALSE(child<QComboBox>(dialog, "condOrderPriceCbx")->isEnabled());
    click(dialog, "priceCondRadiobtn");
    EXPECT_TRUE(price->isEnabled());
    EXPECT_FALSE(child<QTimeEdit>(dialog, "timeEdit")->isEnabled());
}

// The price box's opening value: the snapshot's ask, the backup's when the
// snapshot fails; 0 when neither answers or the ask is absent.
TEST_F(LocalCondOrderConfirmDialogTest, OpeningPriceFromTheSnapshot)
{
    // backups counts how often the second source is asked. It is asked when the first gives no
    // snapshot, so once for "backup" and "neither". A snapshot that arrives with an absent ask
    // counts as an answer: the price is 0 and the backup is left alone.
    struct Case {
        const char *name;
        bool quoted;
        bool failFirst;
        float ask;
        double expected;
        int backups;
    };
    const Case cases[] = {
        {"snapshot", true, false, 3501, 3501, 0},
        {"backup", true, true, 3502, 3502, 1},
        {"neither", false, false, 3503, 0, 1},
        {"absent ask", true, false, InstrumentQuoteModel::absentPrice, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The quote of the case before would still answer for m2405 and spoil the "neither" case.
        quotes.clear();
        backupFetches = 0;
        failFirstSnapshot = c.failFirst;
        if (c.quoted)
            setQuote("m2405", 3500, 3499, c.ask);
        LocalCondOrderConfirmDialog dialog(entered("m2405"), nullptr, services());
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(dialog, "doubleSpinBox")->value(), c.expected);
        EXPECT_EQ(backupFetches, c.backups);
    }
}

// One record per account with the ratio applied; a copy that comes to no
// volume is dropped and the trader told so before the dialog closes.
TEST_F(LocalCondOrderConfirmDialogTest, NewPriceOrderPerAccount)
{
    setQuote("m2405", 3500, 3499, 3501);
    // A gets 2 x 1 = 2 lots; B's 2 x 0.4 = 0.8 comes to 0, so one record and one message are
    // expected.
    LocalCondOrderConfirmDialog dialog(entered("m2405", '5', 3498, 2, 0.4), nullptr, services());
    const int result = run(dialog, [&] {
        // Each input is moved off its opening value, so a field that was not read from the form
        // shows up in the checks below.
        child<QComboBox>(dialog, "condOrderPriceCbx")->setCurrentIndex(2);
        child<QComboBox>(dialog, "condOrderCompareCbx")->setCurrentIndex(1);
        child<QSpinBox>(dialog, "spinBox")->setValue(3);
        child<QDoubleSpinBox>(dialog, "doubleSpinBox")->setValue(3490);
        click(dialog, "sell");
        click(dialog, "closeTodayRadiobtn");
        click(dialog, "perpetualRadiobtn");
        child<QComboBox>(dialog, "comboBox")->setCurrentIndex(2);
        click(dialog, "okPtn");
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(messages, QStringList{QStringLiteral("提示|账户B按比例计算的委托数量为0手，未下单")});
    ASSERT_EQ(priceAdded.size(), 1u);
    const LocalPriceCondOrderModel &order = priceAdded[0];
    // A new order has no id and no order id yet.
    EXPECT_EQ(order.id, 0);
    EXPECT_TRUE(order.orderId.isEmpty());
    EXPECT_EQ(order.condOrderState, LocalCondOrderState_Normal);
    EXPECT_EQ(order.accountId, QStringLiteral("1"));
    EXPECT_EQ(order.accountName, QStringLiteral("A"));
    // 1 stands for the perpetual choice; the current day, which a new order starts with, gives 0,
    // as the time order test below shows.
    EXPECT_EQ(order.validType, 1);
    EXPECT_EQ(order.tradingDay, 20261214);
    EXPECT_EQ(order.isValid, 1);
    EXPECT_EQ(order.instrumentId, QStringLiteral("m2405"));
    EXPECT_EQ(order.direction, LOCTradeDirectionType_Sell);
    EXPECT_EQ(order.offset, LOCTradeOffsetType_CloseToday);
    // The hedge type is not the list index: entry 2, "套保", is handed over as '3'.
    EXPECT_EQ(order.hedgeType, LOCTradeHedgeType('3'));
    EXPECT_EQ(order.orderCount, 2);
    EXPECT_EQ(order.creationTime, QStringLiteral("20261214 10:15:30"));
    EXPECT_EQ(order.orderPriceType, '5');
    EXPECT_DOUBLE_EQ(order.orderPrice, 3498);
    EXPECT_EQ(order.condOrderPriceType, 2);
    EXPECT_EQ(order.sumCond, 3);
    EXPECT_EQ(order.compareCond, 1);
    EXPECT_DOUBLE_EQ(order.basePriceCond, 3490);
    EXPECT_EQ(order.isStopLossProfit, 0);
    // An order that is no stop carries the unset marker in the stop prices and not 0, which would
    // read as a price.
    EXPECT_DOUBLE_EQ(order.maxPrice, LocalPriceCondOrderModel::unsetPrice);
    EXPECT_DOUBLE_EQ(order.moveStopLossPrice, LocalPriceCondOrderModel::unsetPrice);
    EXPECT_TRUE(order.stopLossProfitOrderId.isNull());
    EXPECT_EQ(order.priceTick, 0);
    EXPECT_TRUE(timeAdded.empty());
}

TEST_F(LocalCondOrderConfirmDialogTest, NewTimeOrderPerAccount)
{
    // No quote is set, so the trigger price box opens at 0. A price order would be refused for
    // that; a time order does not look at it.
    LocalCondOrderConfirmDialog dialog(entered("m2405", '1', 3497, 10, 0.29), nullptr, services());
    run(dialog, [&] {
        click(dialog, "timeCondRadiobtn");
        child<QTimeEdit>(dialog, "timeEdit")->setTime(QTime(9, 30));
        click(dialog, "closeRadiobtn");
        click(dialog, "okPtn");
    });
    EXPECT_TRUE(priceAdded.empty());
    ASSERT_EQ(timeAdded.size(), 2u);
    EXPECT_EQ(timeAdded[0].accountName, QStringLiteral("A"));
    EXPECT_EQ(timeAdded[0].orderCount, 10);
    // 10 x 0.29 is 2.9 lots: 2, not a binary 2.8999.. truncated to 2 by luck.
    EXPECT_EQ(timeAdded[1].accountName, QStringLiteral("B"));
    EXPECT_EQ(timeAdded[1].orderCount, 2);
    EXPECT_EQ(timeAdded[1].time, QStringLiteral("09:30:00"));
    EXPECT_EQ(timeAdded[1].orderPriceType, '1');
    EXPECT_DOUBLE_EQ(timeAdded[1].orderPrice, 3497); // whatever the price type
    EXPECT_EQ(timeAdded[1].offset, LOCTradeOffsetType_Close);
    EXPECT_EQ(timeAdded[1].direction, LOCTradeDirectionType_Buy);
    EXPECT_EQ(timeAdded[1].validType, 0);
    EXPECT_EQ(timeAdded[1].hedgeType, LOCTradeHedgeType_Speculation);
    EXPECT_TRUE(messages.isEmpty());
}

// The volume and tick checks: a refused order is not handed over and the
// dialog stays open.
TEST_F(LocalCondOrderConfirmDialogTest, VolumeAndTickChecks)
{
    // timeKind switches to a time order before "确认". Both accounts have ratio 1, so an order that
    // is taken is handed over twice.
    struct Case {
        const char *name;
        const char *instrument;
        bool timeKind;
        int priceType;
        double price;
        int volume;
        const char *message;
    };
    // The tick check asks for a whole number of ticks although these decimals are not exact in
    // binary: 3.4 is 17 ticks of 0.2 and 3.3 is 16.5; 128.01 is 25602 ticks of 0.005 and 128.012
    // is 25602.4. A tick of 0 refuses a typed price, whereas an unknown instrument is checked for
    // neither tick nor volume. A price order with a counter price skips the tick check; a time
    // order does not, as it stores the typed price whatever the type.
    const Case cases[] = {
        {"0.2 tick: 3.3 refused", "IF2501", false, '5', 3.3, 1, "价格错误|委托价必须是\n最小变动价位0.2的整数倍！"},
        {"0.2 tick: 3.4 taken", "IF2501", false, '5', 3.4, 1, nullptr},
        {"0.005 tick: 128.01 taken", "T2503", false, '5', 128.01, 1, nullptr},
        {"0.005 tick: 128.012 refused", "T2503", false, '5', 128.012, 1,
         "价格错误|委托价必须是\n最小变动价位0.005的整数倍！"},
        {"0.05 tick: 4.35 taken", "ag2412", false, '5', 4.35, 1, nullptr},
        {"no tick: refused", "x2501", false, '5', 3500, 1, "价格错误|委托价必须是\n最小变动价位0的整数倍！"},
        {"counter price, any typed price", "IF2501", false, '1', 3.3, 1, nullptr},
        {"time order checks the typed price", "IF2501", true, '1', 3.3, 1,
         "价格错误|委托价必须是\n最小变动价位0.2的整数倍！"},
        {"above the per-order maximum", "m2405", false, '1', 0, 501, "委托手数错误|账户A委托数量\n超出单笔最大委托手数！"},
        {"unknown instrument: unchecked", "zz9999", false, '5', 3.33333, 501, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        priceAdded.clear();
        timeAdded.clear();
        messages.clear();
        LocalCondOrderConfirmDialog dialog(entered(c.instrument, c.priceType, c.price, c.volume, 1.0), nullptr,
                                           services());
        // Read right after the click, while run() still has the dialog up, since its result alone
        // does not tell whether "确认" had closed it.
        bool openAfterOk = false;
        const int result = run(dialog, [&] {
            // A trigger price the checks get past.
            child<QDoubleSpinBox>(dialog, "doubleSpinBox")->setValue(1);
            if (c.timeKind)
                click(dialog, "timeCondRadiobtn");
            click(dialog, "okPtn");
            openAfterOk = dialog.isVisible();
        });
        const size_t handed = priceAdded.size() + timeAdded.size();
        if (c.message) {
            // Exactly one message: the check ends at the first account that fails, although both
            // accounts have the same volume.
            EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)});
            EXPECT_EQ(handed, 0u);
            EXPECT_TRUE(openAfterOk);
            EXPECT_EQ(result, QDialog::Rejected);
        } else {
            EXPECT_TRUE(messages.isEmpty());
            EXPECT_EQ(handed, 2u);
            EXPECT_EQ(result, QDialog::Accepted);
        }
    }
}

// A modified order keeps its state, its stop link and its tick adjustment;
// only what the form shows changes.
TEST_F(LocalCondOrderConfirmDialogTest, ModifyPriceOrderKeepsWhatTheFormDoesNotShow)
{
    const LocalPriceCondOrderModel stored = storedStop();
    LocalCondOrderConfirmDialog dialog(stored, nullptr, services());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("价格条件单修改"));
    // Unlike the label of a new order, this one names no accounts, because a stored order belongs
    // to one.
    EXPECT_EQ(child<QLabel>(dialog, "label")->text(), QStringLiteral("合约：m2405 价格：对手价 数量：3"));
    EXPECT_FALSE(child<QRadioButton>(dialog, "timeCondRadiobtn")->isEnabled());
    EXPECT_FALSE(child<QTimeEdit>(dialog, "timeEdit")->isEnabled());
    EXPECT_EQ(child<QComboBox>(dialog, "condOrderCompareCbx")->currentText(), QStringLiteral("<="));
    // No entry matches hedge type '5', so nothing is chosen; the order is handed back as
    // speculation further down.
    EXPECT_EQ(child<QComboBox>(dialog, "comboBox")->currentText(), QString());
    EXPECT_TRUE(child<QRadioButton>(dialog, "sell")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(dialog, "closeRadiobtn")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(dialog, "perpetualRadiobtn")->isChecked());
    // 150 is cut to the box's maximum of 99, and 99 is also what "确认" hands over, even if the
    // trader never touched the box.
    EXPECT_EQ(child<QSpinBox>(dialog, "spinBox")->value(), 99);
    // 3500.456 rounded to the two decimals of the box.
    EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(dialog, "doubleSpinBox")->value(), 3500.46);

    run(dialog, [&] {
        child<QDoubleSpinBox>(dialog, "doubleSpinBox")->setValue(3480);
        click(dialog, "okPtn");
    });
    // A modification is handed over as an update under the stored id, never as an additional
    // order.
    EXPECT_TRUE(priceAdded.empty());
    ASSERT_EQ(priceUpdated.size(), 1u);
    const LocalPriceCondOrderModel &order = priceUpdated[0];
    EXPECT_EQ(order.id, 41);
    // The stored "old" is not carried over, while the id, state and account are.
    EXPECT_TRUE(order.orderId.isEmpty());
    EXPECT_EQ(order.condOrderState, LocalCondOrderState_Paused);
    EXPECT_EQ(order.accountId, QStringLiteral("7"));
    // The trading day and creation time stay those of the stored order and are not renewed to the
    // fixture's 20261214.
    EXPECT_EQ(order.tradingDay, 20261210);
    EXPECT_EQ(order.creationTime, stored.creationTime);
    EXPECT_EQ(order.orderCount, 3);
    EXPECT_EQ(order.hedgeType, LOCTradeHedgeType_Speculation);
    EXPECT_EQ(order.sumCond, 99);
    EXPECT_DOUBLE_EQ(order.basePriceCond, 3480);
    EXPECT_EQ(order.isStopLossProfit, 2);
    EXPECT_DOUBLE_EQ(order.maxPrice, 3560);
    EXPECT_DOUBLE_EQ(order.moveStopLossPrice, 3540);
    EXPECT_EQ(order.stopLossProfitOrderId, stored.stopLossProfitOrderId);
    EXPECT_EQ(order.priceTick, 2);
}

TEST_F(LocalCondOrderConfirmDialogTest, ModifyTimeOrder)
{
    LocalTimeCondOrderModel stored;
    stored.id = 12;
    // Paused and not the normal state, so the test sees whether a modification would start the
    // order again.
    stored.condOrderState = LocalCondOrderState_Paused;
    stored.accountId = QStringLiteral("1");
    stored.accountName = QStringLiteral("A");
    stored.instrumentId = QStringLiteral("m2405");
    stored.direction = LOCTradeDirectionType_Buy;
    stored.offset = LOCTradeOffsetType_CloseToday;
    stored.hedgeType = LOCTradeHedgeType('5');
    stored.orderCount = 4;
    stored.orderPriceType = '5';
    stored.orderPrice = 3450;
    stored.time = QStringLiteral("09:30:00");
    LocalCondOrderConfirmDialog dialog(stored, nullptr, services());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("时间条件单修改"));
    EXPECT_EQ(child<QLabel>(dialog, "label")->text(), QStringLiteral("合约：m2405 价格：3450 数量：4"));
    EXPECT_TRUE(child<QRadioButton>(dialog, "timeCondRadiobtn")->isChecked());
    EXPECT_TRUE(child<QTimeEdit>(dialog, "timeEdit")->isEnabled());
    EXPECT_FALSE(child<QRadioButton>(dialog, "priceCondRadiobtn")->isEnabled());
    EXPECT_FALSE(child<QDoubleSpinBox>(dialog, "doubleSpinBox")->isEnabled());
    // The quote list belongs to price orders and is left unfilled here.
    EXPECT_EQ(child<QComboBox>(dialog, "condOrderPriceCbx")->count(), 0);
    // Here the unknown hedge type '5' shows as speculation, while the price order form above
    // leaves the box empty; both hand over speculation.
    EXPECT_EQ(child<QComboBox>(dialog, "comboBox")->currentText(), QStringLiteral("投机"));
    EXPECT_TRUE(child<QRadioButton>(dialog, "closeTodayRadiobtn")->isChecked());
    EXPECT_EQ(child<QTimeEdit>(dialog, "timeEdit")->time(), QTime(9, 30));

    run(dialog, [&] {
        // A time with seconds, to show that they reach the order and are not cut to the minute.
        child<QTimeEdit>(dialog, "timeEdit")->setTime(QTime(10, 5, 7));
        click(dialog, "okPtn");
    });
    ASSERT_EQ(timeUpdated.size(), 1u);
    EXPECT_EQ(timeUpdated[0].id, 12);
    EXPECT_EQ(timeUpdated[0].time, QStringLiteral("10:05:07"));
    EXPECT_EQ(timeUpdated[0].condOrderState, LocalCondOrderState_Paused);
    EXPECT_EQ(timeUpdated[0].hedgeType, LOCTradeHedgeType_Speculation);
    // The form only shows the order price in its label, so the stored 3450 has to come through
    // unchanged.
    EXPECT_DOUBLE_EQ(timeUpdated[0].orderPrice, 3450);
    EXPECT_TRUE(timeAdded.empty());
}

TEST_F(LocalCondOrderConfirmDialogTest, CancelHandsNothingOver)
{
    LocalCondOrderConfirmDialog dialog(entered("m2405"), nullptr, services());
    // The entered order is complete at this point, so nothing but the cancel button keeps it from
    // being handed over.
    EXPECT_EQ(run(dialog, [&] { click(dialog, "pushButton_2"); }), QDialog::Rejected);
    EXPECT_TRUE(priceAdded.empty());
    EXPECT_TRUE(timeAdded.empty());
}

// An instrument without a maximum per order (0 in the table) limits nothing,
// and the ratio share keeps the lot a binary product falls short of.
TEST_F(LocalCondOrderConfirmDialogTest, NoMaximumLimitsNothingAndRatioSharesKeepTheirLot)
{
    // Replaces the fixture's instruments by this one alone. With a maximum of 0 taken literally,
    // every volume would be refused.
    InstrumentModel unlimited = instrument("m2405", "m", "DCE", 1.0, 0, 10);
    unlimited.maxLimitOrderVolume = 0;
    instruments.setInstruments({unlimited});
    // 100 x 0.29 is 28.999999999999996 in binary, and plain truncation would give B 28 lots. The
    // share must come to 29, while a true fraction such as the 2.9 lots of the time order test is
    // still cut to 2.
    LocalCondOrderConfirmDialog dialog(entered("m2405", '1', 3500, 100, 0.29), nullptr, services());
    const int result = run(dialog, [&] {
        // Without a quote the box opens at 0, which "确认" would refuse.
        child<QDoubleSpinBox>(dialog, "doubleSpinBox")->setValue(3490);
        click(dialog, "okPtn");
    });
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(result, QDialog::Accepted);
    ASSERT_EQ(priceAdded.size(), 2u);
    EXPECT_EQ(priceAdded[0].orderCount, 100);
    EXPECT_EQ(priceAdded[1].orderCount, 29);
}

// The trigger price is what the trader typed, a sign included, or the
// dialog refuses it naming the field and stays open: a level of 0 or below
// would fire a ">=" order at the first quote. An emptied box becomes 0 when
// it is left. The keys are typed and "确认" clicked with the mouse.
TEST_F(LocalCondOrderConfirmDialogTest, TypedTriggerPriceIsTakenOrRefusedNamingTheField)
{
    setQuote("IF2501", 3500, 3499.8f, 3500.2f);
    // level is compared only when the input is taken; refused cases leave it 0. The message
    // repeats the keys as typed, such as 1e20 or a lone minus sign, so the box must let such text
    // stand.
    const struct {
        const char *keys;
        const char *refusal;
        double level;
    } cases[] = {
        {"3490.4", nullptr, 3490.4},
        // A level between two ticks is met as the next tick is.
        {"3490.5", nullptr, 3490.5},
        {"-3", "价格错误|触发价格-3必须大于0", 0},
        {"0", "价格错误|触发价格0必须大于0", 0},
        {"", "价格错误|触发价格为空，请输入触发价格", 0},
        {"abc", "价格错误|触发价格abc不是有效的数字", 0},
        {"1e20", "价格错误|触发价格1e20超出有效范围", 0},
        {"-", "价格错误|触发价格-不是有效的数字", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        priceAdded.clear();
        messages.clear();
        // Volume 1 at ratio 1 gives both accounts a lot, so no message about an empty share mixes
        // with the ones under test.
        LocalCondOrderConfirmDialog dialog(entered("IF2501", '1', 0, 1, 1.0), nullptr, services());
        auto *box = child<QDoubleSpinBox>(dialog, "doubleSpinBox");
        QString shown;
        bool openAfterOk = false;
        const int result = run(dialog, [&] {
            // Yields the text of the box, compared with the keys below: a refused input is neither
            // corrected nor replaced before the trader sees the message.
            shown = typeAndClick(box, QString::fromUtf8(c.keys), child<QAbstractButton>(dialog, "okPtn"),
                                 {child<QSpinBox>(dialog, "spinBox")});
            openAfterOk = dialog.isVisible();
        });
        // What was typed stays typed, whatever took the focus.
        EXPECT_EQ(shown.toStdString(), c.keys);
        if (c.refusal) {
            EXPECT_EQ(messages.join('|').toStdString(), c.refusal);
            EXPECT_TRUE(openAfterOk);
            EXPECT_EQ(result, QDialog::Rejected);
            EXPECT_TRUE(priceAdded.empty());
            continue;
        }
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        EXPECT_EQ(result, QDialog::Accepted);
        ASSERT_EQ(priceAdded.size(), 2u);
        EXPECT_DOUBLE_EQ(priceAdded[0].basePriceCond, c.level);
    }
}

// A price typed in the order entry is the order's price when the condition
// fires: beyond the day's limits it is refused when the order is made, with
// the limit, not by the exchange once it fires. A named price is formed
// when it fires; a trigger level is no order price.
TEST_F(LocalCondOrderConfirmDialogTest, TypedOrderPriceBeyondTheDayLimitsIsRefusedAtCreation)
{
    // The day's limits are no arguments of setQuote, so they are written into the quote after it.
    setQuote("rb2405", 3990, 3989, 3991);
    quotes["rb2405"].upperLimitPrice = 4270;
    quotes["rb2405"].lowerLimitPrice = 3712;
    // The limits themselves are allowed: 4270 passes and 5000 does not. The named price case
    // carries a price of 0, below the lower limit of 3712, and passes because that number is not
    // its order price. A trigger of 5000 above the limit passes too.
    const struct {
        const char *name;
        bool timeKind;
        int priceType;
        double price;
        const char *trigger;
        const char *refusal;
    } cases[] = {
        {"above", false, '5', 5000, "4000", "价格错误|委托价格5000高于涨停价4270"},
        {"below", false, '5', 3000, "4000", "价格错误|委托价格3000低于跌停价3712"},
        {"time order", true, '5', 5000, "4000", "价格错误|委托价格5000高于涨停价4270"},
        {"at the limit", false, '5', 4270, "4000", nullptr},
        {"named price", false, '1', 0, "4000", nullptr},
        {"a trigger beyond the limit", false, '5', 4000, "5000", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        priceAdded.clear();
        timeAdded.clear();
        messages.clear();
        LocalCondOrderConfirmDialog dialog(entered("rb2405", c.priceType, c.price, 1, 1.0), nullptr, services());
        const int result = run(dialog, [&] {
            // A time order has no trigger price, so its case leaves the column trigger unused and
            // chooses the kind instead.
            if (c.timeKind)
                clickWithMouse(child<QAbstractButton>(dialog, "timeCondRadiobtn"));
            else
                typeInto(child<QDoubleSpinBox>(dialog, "doubleSpinBox"), QString::fromUtf8(c.trigger));
            clickWithMouse(child<QAbstractButton>(dialog, "okPtn"));
        });
        const size_t handed = priceAdded.size() + timeAdded.size();
        if (c.refusal) {
            EXPECT_EQ(messages.join('|').toStdString(), c.refusal);
            EXPECT_EQ(handed, 0u);
            EXPECT_EQ(result, QDialog::Rejected);
            continue;
        }
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        // One record for each of the two accounts.
        EXPECT_EQ(handed, 2u);
        EXPECT_EQ(result, QDialog::Accepted);
    }
}

// A trailing stop without a stop price has no level to show: modifying it
// leaves its base absent, never a price of 0 (which a ">=" stop of a short
// position would meet at the first quote).
TEST_F(LocalCondOrderConfirmDialogTest, ModifiedTrailingStopKeepsItsAbsentBase)
{
    // compareCond 0 is ">=", the comparison for which a base of 0 would be met by any positive
    // price.
    LocalPriceCondOrderModel stored;
    stored.id = 5;
    stored.instrumentId = QStringLiteral("m2405");
    stored.accountName = QStringLiteral("A");
    stored.compareCond = 0;
    stored.basePriceCond = LocalPriceCondOrderModel::unsetPrice;
    stored.moveStopLossPrice = 30;
    stored.isStopLossProfit = 2;
    stored.orderCount = 1;
    stored.orderPriceType = '1';
    LocalCondOrderConfirmDialog dialog(stored, nullptr, services());
    // The box is disabled because there is no level to edit. Whatever number it displays must not
    // be read back as the base.
    EXPECT_FALSE(child<QDoubleSpinBox>(dialog, "doubleSpinBox")->isEnabled());
    // "确认" is pressed without a change. The rule that a trigger price must be above 0 must not
    // refuse this order, whose base is absent on purpose.
    const int result = run(dialog, [&] { clickWithMouse(child<QAbstractButton>(dialog, "okPtn")); });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    ASSERT_EQ(priceUpdated.size(), 1u);
    // The marker has to come back as it was, next to the trailing value of 30 that the form does
    // not show.
    EXPECT_DOUBLE_EQ(priceUpdated[0].basePriceCond, LocalPriceCondOrderModel::unsetPrice);
    EXPECT_DOUBLE_EQ(priceUpdated[0].moveStopLossPrice, 30);
}

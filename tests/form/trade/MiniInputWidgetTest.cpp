/*
 * Tests a compact order panel from its price and volume rules up to its place in a chart window.
 * The planner tests call plain functions with a quote and an instrument. The widget tests replace
 * the panel's question, message box and log hooks with lists, so a click that passes the volume
 * and price checks leaves a question, then the account checks leave a log line. The last test
 * builds a whole chart window on shared singletons, which it fills before and empties after.
 */
#include "form/trade/MiniInputWidget.h"
#include "form/trade/MiniOrderPlanner.h"

#include "NormalInputWidgetTestSupport.h"
#include "form/market/QuoteDisplay/QdChartDataSource.h"
#include "form/market/QuoteDisplay/QdDisplayManagerWidget.h"
#include "form/market/QuoteDisplay/QdMiniOrderPanel.h"
#include "form/market/RecordingRegistrar.h"
#include "support/WaitFor.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/market/MarketCombinationManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The tick of 0.2, the multiplier of 10 and the largest order of 3 lots are what the expected
// prices and refusals below are worked out from.
InstrumentModel rebar(const QString &exchange = "SHFE")
{
    InstrumentModel model;
    model.instrumentID = "rb2501";
    model.productID = "rb";
    model.exchange = exchange;
    model.priceTick = 0.2;
    model.tickDecimals = 1;
    model.volumeMultiple = 10;
    model.maxLimitOrderVolume = 3;
    return model;
}

TEST(MiniOrderPlannerTest, PricePerComboIndex)
{
    // The numbers after the id are bid, ask and last price: at "对手价" a buy expects 3501 and a sell
    // 3499.
    InstrumentQuoteModel quote = testQuote("rb2501", 3499, 3501, 3500);
    quote.upperLimitPrice = 3800;
    quote.lowerLimitPrice = 3200;
    InstrumentModel instrument = rebar();
    InstrumentModel overseas = rebar();
    overseas.outer = true;
    const double none = MiniOrderPlanner::kNoPrice;
    struct Case {
        // The index picks the rule unless the text is a typed price: index 0 with "3500.4" goes at
        // 3500.4 and not at the other side's quote.
        int index;
        QString text;
        const InstrumentModel *instrument;
        // One tick over moves each side to its worse price: 3501 + 0.2 = 3501.2 for a buy, 3499 -
        // 0.2 = 3498.8 for a sell. A market order is priced 0. The typed 3500.3 lies halfway
        // between two ticks and goes up to 3500.4 on both sides.
        double buy, sell;
    };
    const Case cases[] = {
        {0, "对手价", &instrument, 3501, 3499},          {1, "对手价超一", &instrument, 3501.2, 3498.8},
        {2, "对手价超二", &instrument, 3501.4, 3498.6},  {3, "挂单价", &instrument, 3499, 3501},
        {4, "市价", &instrument, 0, 0},                  {5, "最新价", &instrument, 3500, 3500},
        {6, "涨停价", &instrument, 3800, 3800},          {7, "跌停价", &instrument, 3200, 3200},
        {6, "涨停价", &overseas, none, none},            {7, "跌停价", &overseas, none, none},
        // A typed price goes on the tick; one the typed-price rule refuses
        // prices no side.
        {0, "3500.4", &instrument, 3500.4, 3500.4},      {0, "3500.3", &instrument, 3500.4, 3500.4},
        {0, "-2", &instrument, none, none},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(MiniOrderPlanner::orderPrice(c.index, c.text, true, quote, *c.instrument), c.buy, 1e-6)
            << c.text.toStdString();
        EXPECT_NEAR(MiniOrderPlanner::orderPrice(c.index, c.text, false, quote, *c.instrument), c.sell, 1e-6)
            << c.text.toStdString();
    }
    // A price moved off an absent quote stays absent.
    InstrumentQuoteModel empty;
    // Adding a tick to the no-price value would give a number that could pass for a price.
    EXPECT_EQ(MiniOrderPlanner::orderPrice(1, "对手价超一", true, empty, instrument), none);
}

TEST(MiniOrderPlannerTest, Ready)
{
    InstrumentQuoteModel quote;
    EXPECT_FALSE(MiniOrderPlanner::ready(rebar(), quote));
    quote.instrumentID = "rb2505";
    EXPECT_FALSE(MiniOrderPlanner::ready(rebar(), quote));
    quote.instrumentID = "rb2501";
    EXPECT_TRUE(MiniOrderPlanner::ready(rebar(), quote));
    // Two empty ids are equal, so matching ids are not enough: an instrument with no id is not
    // ready.
    EXPECT_FALSE(MiniOrderPlanner::ready(InstrumentModel(), InstrumentQuoteModel()));
}

TEST(MiniOrderPlannerTest, CloseAllRowsPerExchange)
{
    MiniOrderPlanner::PositionDetail position;
    position.longTodayVolume = 2;
    position.longYesterdayVolume = 3;
    position.shortYesterdayVolume = 1;
    // On SHFE today's and yesterday's lots close under separate offsets, so two sides could give
    // four rows; the short side has no lots of today, which leaves three. The long lots are sold
    // at the last argument, 99.
    const auto rows = MiniOrderPlanner::closeAllRows("SHFE", position, 101, 99);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].offset, LOCTradeOffsetType_CloseToday);
    EXPECT_EQ(rows[0].volume, 2);
    EXPECT_EQ(rows[0].price, 99);
    EXPECT_EQ(rows[1].offset, LOCTradeOffsetType_CloseYesterday);
    EXPECT_EQ(rows[1].volume, 3);
    EXPECT_EQ(rows[2].direction, LOCTradeDirectionType_Buy);
    EXPECT_EQ(rows[2].offset, LOCTradeOffsetType_CloseYesterday);

    // With no sell price the five long lots get no row. The one row left buys back the single
    // short lot, under the plain Close offset this exchange gets.
    const auto other = MiniOrderPlanner::closeAllRows("DCE", position, 101, MiniOrderPlanner::kNoPrice);
    ASSERT_EQ(other.size(), 1);
    EXPECT_EQ(other[0].direction, LOCTradeDirectionType_Buy);
    EXPECT_EQ(other[0].offset, LOCTradeOffsetType_Close);
    EXPECT_EQ(other[0].volume, 1);

    EXPECT_EQ(MiniOrderPlanner::confirmText("acc", "rb2501", LOCTradeDirectionType_Sell,
                                            LOCTradeOffsetType_CloseYesterday, 3, "3500"),
              "账号:acc rb2501 卖出 平昨 3手\n 价格:3500 投机，确认下单？");
}

TEST(MiniOrderPlannerTest, OpenableContracts)
{
    MarginQueryEntry entry;
    entry.longMarginRatioByMoney = 0.1;
    entry.longMarginRatioByVolume = 0;
    entry.shortMarginRatioByMoney = 0;
    entry.shortMarginRatioByVolume = 0;
    // One lot ties up 3500 * 10 * 0.1 = 3500 of margin, and 100000 / 3500 = 28.57 is cut to 28
    // whole lots.
    EXPECT_EQ(MiniOrderPlanner::openableContracts(100000, entry, 10, 3500, LOCTradeDirectionType_Buy), 28);
    // Both short rates are 0, so there is no margin per lot to divide by; the price of 0 on the
    // next line ends the same way.
    EXPECT_FALSE(MiniOrderPlanner::openableContracts(100000, entry, 10, 3500, LOCTradeDirectionType_Sell));
    EXPECT_FALSE(MiniOrderPlanner::openableContracts(100000, entry, 10, 0, LOCTradeDirectionType_Buy));
}

// Gives each test a panel wired to managers of its own, with one listed instrument and a matching
// quote in place. Tests add the accounts they need; until then there is nobody to order for.
class MiniInputWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstrumentModel listed = rebar();
        instruments.setInstruments({listed});
        widget = std::make_unique<MiniInputWidget>(
            nullptr, OrderEntryContext{&market, &instruments, &products, &combinations, &traders, &engine, {}, {}});
        // The answer is yes each time, so an order that stays out was stopped by a check and not
        // by the question.
        widget->askYesNo = [this](const QString &text) {
            asked << text;
            return true;
        };
        widget->showCritical = [this](const QString &title, const QString &text) { boxes << title + "|" + text; };
        widget->showWarning = [this](const QString &title, const QString &text) { warnings << title + "|" + text; };
        // The level is put in front of the text, so the "2 " that starts an expected log line
        // below is a level.
        widget->addLog = [this](int level, const QString &text) { logs << QString("%1 %2").arg(level).arg(text); };
        // Both are written straight into the fields, so whatever the setters do on a change is not
        // part of the set-up.
        widget->currentInstrument = listed;
        widget->currentQuote = testQuote("rb2501", 3499, 3501, 3500);
    }

    // The returned pointer is the live record: tests change ratio, orders or positions through it
    // and the panel works with the change. The status is reported under the id as text, and only
    // once the account exists.
    TraderData *addAccount(qint64 id, TraderStatus status = TraderStatus_Normal)
    {
        AccountModel account;
        account.id = id;
        account.accountName = QStringLiteral("acc%1").arg(id);
        account.selected = true;
        TraderData *data = traders.addAccount(account);
        traders.slotLOCTraderStatusChanged(QString::number(id), status);
        return data;
    }

    MarketManager market{150};
    MarketInstrumentManager instruments;
    MarketProductManager products;
    MarketCombinationManager combinations;
    // The engine and the risk settings stand before the trader manager that takes their addresses.
    // The widget follows all the managers it points to, so it is destroyed ahead of them.
    LOCTradeProcessManager engine;
    RiskSettingManager risk;
    TraderDataManager traders{&engine, &risk};
    std::unique_ptr<MiniInputWidget> widget;
    QStringList asked;
    QStringList boxes;
    QStringList warnings;
    QStringList logs;
};

TEST_F(MiniInputWidgetTest, NothingHappensBeforeTheFirstQuote)
{
    addAccount(1);
    // An empty quote has no id and cannot match the instrument. The account is selected and in
    // normal state, so the silence comes from the quote.
    widget->currentQuote = InstrumentQuoteModel();
    widget->buyOpen();
    widget->sellOpen();
    widget->closeAll();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(logs.isEmpty());
}

TEST_F(MiniInputWidgetTest, RefusalsStopTheClickBeforeAnyOrder)
{
    addAccount(1);
    // The box itself accepts 5; the limit of 3 lots is applied at the click. Each of the three
    // clicks breaks one rule and adds one box, so the volume goes back to 1 before the prices are
    // tried.
    widget->volumeBox()->setValue(5);
    widget->buyOpen();
    widget->volumeBox()->setValue(1);
    widget->priceBox()->setEditText("-5");
    widget->sellOpen();
    // The upper limit of 3850 comes with testQuote, and the message writes the typed 5000 with the
    // instrument's one decimal.
    widget->priceBox()->setEditText("5000");
    widget->sellOpen();
    EXPECT_EQ(boxes, (QStringList{"委托手数错误|委托数量5\n超出单笔最大委托手数！", "价格错误|委托价格-5必须大于0",
                                  "价格错误|委托价格5000.0高于涨停价3850.0"}));
    EXPECT_TRUE(asked.isEmpty());
}

// Whatever is typed into the price box stays there, Enter included, and
// becomes no price type of the list; the click refuses it naming the field.
TEST_F(MiniInputWidgetTest, TypedPriceStaysInTheBoxAndOutOfTheList)
{
    addAccount(1);
    widget->show();
    QApplication::setActiveWindow(widget.get());
    QLineEdit *editor = widget->priceBox()->lineEdit();
    QTest::mouseClick(editor, Qt::LeftButton);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "1e20");
    // By default Enter in an editable combo box adds the text as a new item; the unchanged count
    // below shows that this does not happen here.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(widget->priceBox()->currentText(), "1e20");
    EXPECT_EQ(widget->priceBox()->count(), MiniOrderPlanner::priceTypeTexts().size());
    QTest::mouseClick(widget->findChild<QPushButton *>("btnOrderBuy"), Qt::LeftButton);
    EXPECT_EQ(boxes, QStringList{"价格错误|委托价格1e20超出有效范围"});
    EXPECT_EQ(widget->priceBox()->currentText(), "1e20");
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(MiniInputWidgetTest, AnOffTickPriceIsAskedShownAndSentOnTheTick)
{
    addAccount(1);
    // 3500.3 is no multiple of 0.2 and becomes 3500.4 before the question is asked. Question, box
    // and log then carry the same price, so the user confirms the price that is sent.
    widget->priceBox()->setEditText("3500.3");
    widget->buyOpen();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(asked, QStringList{"账号:acc1 rb2501 买入 开仓 1手\n 价格:3500.4 投机，确认下单？"});
    EXPECT_EQ(widget->priceBox()->currentText(), "3500.4");
    ASSERT_FALSE(logs.isEmpty());
    EXPECT_TRUE(logs.first().contains("3500.4")) << logs.first().toStdString();
}

TEST_F(MiniInputWidgetTest, MarketPriceIsNamedInTheQuestion)
{
    addAccount(1);
    // The planner prices this item at 0, so the question has to print the name and not the number.
    widget->priceBox()->setCurrentIndex(MiniOrderPlanner::kMarketPriceIndex);
    widget->buyOpen();
    EXPECT_EQ(asked, QStringList{"账号:acc1 rb2501 买入 开仓 1手\n 价格:市价 投机，确认下单？"});
}

// Each selected account is asked for its ratio share of the typed volume,
// an account of no lot is asked nothing and named once the others went, and
// a share above the instrument's largest order refuses the click; with ratio
// ordering off each gets the volume.
TEST_F(MiniInputWidgetTest, EachAccountGetsItsRatioShare)
{
    // For 2 lots the shares are 2, 2 * 1.5 = 3 and 2 * 0.4 = 0.8, which is cut to 0. For 3 lots
    // the second account's share is 4.5, above 3 however it is rounded, and then even the first
    // account is not asked.
    addAccount(1)->account.ratio = 1;
    addAccount(2)->account.ratio = 1.5;
    addAccount(3)->account.ratio = 0.4;
    const QString question = QStringLiteral("账号:acc%1 rb2501 买入 开仓 %2手\n 价格:3501 投机，确认下单？");
    const QString named = QStringLiteral("提示|账户acc3按比例计算的委托数量为0手，未下单");
    struct Case {
        int volume;
        bool ratioOrdering;
        QStringList asked;
        QStringList boxes;
        QStringList warnings;
    };
    const Case cases[] = {
        {2, true, {question.arg(1).arg(2), question.arg(2).arg(3)}, {}, {named}},
        {3, true, {}, {"委托手数错误|账户acc2委托数量\n超出单笔最大委托手数！"}, {}},
        {3, false, {question.arg(1).arg(3), question.arg(2).arg(3), question.arg(3).arg(3)}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.volume);
        // Panel and accounts live on through the cases, so the recorded texts are emptied before
        // each one.
        asked.clear();
        boxes.clear();
        warnings.clear();
        traders.ratioOrderEnabled = c.ratioOrdering;
        widget->volumeBox()->setValue(c.volume);
        widget->buyOpen();
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(warnings, c.warnings);
    }
}

// A price typed for one instrument is no price of the next: the chart
// moving to another instrument puts the box back on "对手价", and the next
// click goes at the new instrument's ask.
TEST_F(MiniInputWidgetTest, AnInstrumentChangeReturnsTheBoxToTheNamedPrice)
{
    addAccount(1);
    InstrumentModel bond = rebar("CFFEX");
    bond.instrumentID = "T2406";
    bond.productID = "T";
    bond.priceTick = 0.005;
    bond.tickDecimals = 3;
    instruments.setInstruments({rebar(), bond});
    widget->setCurrentInstrument(rebar());
    widget->show();
    QApplication::setActiveWindow(widget.get());
    QLineEdit *editor = widget->priceBox()->lineEdit();
    QTest::mouseClick(editor, Qt::LeftButton);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "3386.4");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(widget->priceBox()->currentText(), "3386.4");

    widget->setCurrentInstrument(bond);
    // The ask is 102.205, and the three tick decimals keep its last digit in the question.
    widget->setCurrentQuote(testQuote("T2406", 102.2f, 102.205f, 102.2f));
    EXPECT_EQ(widget->priceBox()->currentText(), "对手价");
    EXPECT_EQ(widget->priceBox()->currentIndex(), 0);
    QTest::mouseClick(widget->findChild<QPushButton *>("btnOrderBuy"), Qt::LeftButton);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    EXPECT_EQ(asked, QStringList{"账号:acc1 T2406 买入 开仓 1手\n 价格:102.205 投机，确认下单？"});

    // The same instrument again keeps what is typed.
    QTest::mouseClick(editor, Qt::LeftButton);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    // No Enter this time: a text still being edited has to survive the repeated call as well.
    QTest::keyClicks(editor, "102.21");
    widget->setCurrentInstrument(bond);
    EXPECT_EQ(widget->priceBox()->currentText(), "102.21");
}

TEST_F(MiniInputWidgetTest, EveryOrderPassesTheAccountChecks)
{
    risk.openRepeatInterval = 60000;
    risk.orderCountAction = 1;
    struct Case {
        const char *name;
        // Breaks one check by changing the fresh account or the shared settings. The question is
        // still asked in each case, so a refusal shows in the log alone.
        std::function<void(TraderData *)> prepare;
        QString expected;
    };
    const Case cases[] = {
        {"normal", [](TraderData *) {}, "开始下单"},
        {"overseas account", [](TraderData *a) { a->outer = 1; }, "无法交易合约rb2501"},
        {"count limit", [this](TraderData *a) { risk.orderCountLimit = 1; a->orderCount = 1; }, "未通过下单检查"},
        {"not logged in", [this](TraderData *a) { traders.slotLOCTraderStatusChanged(a->tradeId, TraderStatus_Disconnected); },
         "当前状态为"},
        {"settlement", [](TraderData *a) { a->settlementUnconfirmed = true; }, "还未确认核算单"},
    };
    qint64 id = 10;
    for (const Case &c : cases) {
        logs.clear();
        asked.clear();
        // The risk settings are shared by all accounts, so the limit one case sets is cleared
        // before the next.
        risk.orderCountLimit = 0;
        TraderData *account = addAccount(++id);
        c.prepare(account);
        widget->buyOpen();
        // Only the case's own account is still selected.
        EXPECT_EQ(asked.size(), 1) << c.name;
        ASSERT_FALSE(logs.isEmpty()) << c.name;
        EXPECT_TRUE(logs.join('\n').contains(c.expected)) << c.name << ": " << logs.join('\n').toStdString();
        // Deselecting through the manager keeps this account out of the next click, which would
        // otherwise ask for both.
        account->account.selected = false;
        traders.editAccount(account->account);
    }
}

TEST_F(MiniInputWidgetTest, ARepeatedOrderIsRefusedByTheDuplicateGuard)
{
    // The interval is long enough for the second click to fall inside it. The guard acts after the
    // question, so both clicks are asked and the log tells them apart.
    risk.openRepeatInterval = 60000;
    addAccount(1);
    widget->buyOpen();
    widget->buyOpen();
    EXPECT_EQ(asked.size(), 2);
    ASSERT_EQ(logs.size(), 2);
    EXPECT_TRUE(logs[0].contains("开始下单"));
    EXPECT_TRUE(logs[1].contains("未通过下单检查"));
}

TEST_F(MiniInputWidgetTest, CancelAllAsksNothingAndGuardsRepeats)
{
    risk.cancelRepeatInterval = 60000;
    TraderData *account = addAccount(1);
    LOCOrderModel working;
    working.tradeId = account->tradeId;
    working.accountName = "acc1";
    working.orderKey = "1|1|1";
    working.instrumentId = "rb2501";
    working.status = LOCTradeOrderStatusType_NoTrade;
    account->orders = {working};
    // Cancelling needs no quote, unlike the order buttons; the quote is emptied to prove it.
    widget->currentQuote = InstrumentQuoteModel();
    widget->cancelAll();
    // The first cancel logs nothing but is remembered, which makes the second one a repeat.
    EXPECT_TRUE(logs.isEmpty());
    widget->cancelAll();
    EXPECT_EQ(logs, QStringList{"2 账号acc1重复撤单1|1|1，未撤单"});
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(MiniInputWidgetTest, VolumeLabels)
{
    // For an option no margin rates are asked for, so the labels show a dash and the list of
    // entries stays empty.
    widget->currentInstrument.category = InstrumentModel::Option;
    addAccount(1);
    widget->updateOpenVolumeLabels();
    EXPECT_EQ(widget->buyOpenLabel()->text(), "可开:-");
    EXPECT_EQ(widget->sellOpenLabel()->text(), "可开:-");
    EXPECT_TRUE(widget->marginEntries().isEmpty());

    widget->currentInstrument = rebar();
    widget->updateOpenVolumeLabels();
    widget->updateOpenVolumeLabels();
    // Asked once; the engine without a unit refuses it.
    ASSERT_EQ(widget->marginEntries().size(), 1);

    // An overseas contract's rates are not asked of a domestic account.
    widget->currentInstrument.instrumentID = "GC2404";
    widget->currentInstrument.productID = "GC";
    widget->currentInstrument.outer = true;
    widget->updateOpenVolumeLabels();
    ASSERT_EQ(widget->marginEntries().size(), 1);
    EXPECT_EQ(widget->marginEntries().front().productId, "rb");

    // Starting again from rebar() drops the overseas flag and product set above, so the spread id
    // is the one thing that differs.
    widget->currentInstrument = rebar();
    widget->currentInstrument.instrumentID = "SP rb2501&rb2505";
    widget->updateCloseVolumeLabels();
    EXPECT_EQ(widget->buyCloseLabel()->text(), "可平:0");
    EXPECT_EQ(widget->sellCloseLabel()->text(), "可平:0");
    EXPECT_EQ(widget->closeAllButton()->text(), "全平: 0");
}

// Each side's row shows what its order can close: "买" the short lots a
// buy closes, "卖" the long lots a sell closes; "查询" refreshes them.
TEST_F(MiniInputWidgetTest, EachRowShowsWhatItsSideCloses)
{
    TraderData *account = addAccount(1);
    LOCInvestorPositionModel held;
    held.instrumentId = "rb2501";
    held.direction = LOCTradeDirectionType_Buy;
    // The lots sit in yesterdayVolume or todayVolume while position is left unset, so the captions
    // have to come from those two fields.
    held.yesterdayVolume = 3;
    LOCInvestorPositionModel sold = held;
    sold.direction = LOCTradeDirectionType_Sell;
    sold.yesterdayVolume = 0;
    sold.todayVolume = 2;
    account->positions = {held, sold};
    widget->show();
    QTest::mouseClick(widget->findChild<QPushButton *>("btnSelect"), Qt::LeftButton);
    // Finds the grid row a label stands in and returns the text of that row's first column, which
    // is what the user reads beside the number.
    const auto rowOf = [this](QLabel *label) {
        auto *grid = qobject_cast<QGridLayout *>(widget->findChild<QWidget *>("widget")->layout()->itemAt(1)->layout());
        int row = -1, column = -1, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
        return qobject_cast<QLabel *>(grid->itemAtPosition(row, 0)->widget())->text();
    };
    EXPECT_EQ(rowOf(widget->buyCloseLabel()), "买");
    EXPECT_EQ(widget->buyCloseLabel()->text(), "可平:2");
    EXPECT_EQ(rowOf(widget->sellCloseLabel()), "卖");
    EXPECT_EQ(widget->sellCloseLabel()->text(), "可平:3");
    EXPECT_EQ(widget->closeAllButton()->text(), "全平: 5");
}

// A fill changes a selected account's position: the close captions follow
// it with no click on "查询"; an unselected account's fill leaves them.
TEST_F(MiniInputWidgetTest, CloseCaptionsFollowTheSelectedAccountsPositions)
{
    addAccount(1);
    TraderData *other = addAccount(2);
    other->account.selected = false;
    widget->show();
    LOCInvestorPositionModel held;
    held.instrumentId = "rb2501";
    held.direction = LOCTradeDirectionType_Buy;
    held.todayVolume = 2;
    held.position = 2;
    traders.slotLOCTraderPositionChanged("1", {held}, POSITION_MODEL_CHANGE_TYPE_ADD);
    EXPECT_EQ(widget->sellCloseLabel()->text(), "可平:2");
    held.todayVolume = 3;
    held.position = 3;
    // An update replaces the record: the caption has to show 3, not 2 + 3 = 5.
    traders.slotLOCTraderPositionChanged("1", {held}, POSITION_MODEL_CHANGE_TYPE_UPDATE);
    EXPECT_EQ(widget->sellCloseLabel()->text(), "可平:3");
    EXPECT_EQ(widget->closeAllButton()->text(), "全平: 3");

    // Any refresh would overwrite this marker, even one that arrives at the same number.
    widget->sellCloseLabel()->setText("unchanged");
    traders.slotLOCTraderPositionChanged("2", {held}, POSITION_MODEL_CHANGE_TYPE_ADD);
    EXPECT_EQ(widget->sellCloseLabel()->text(), "unchanged");
}

} // namespace

namespace {

// A market that answers every read with nothing: the chart window names its
// instrument and places nothing.
class SilentChartSource : public QdChartDataSource
{
public:
    SilentChartSource()
        : QdChartDataSource([](bool) { return 1; })
    {
    }
    KLineBatch kLines(const QString &, bool, int, qint64, int) const override { return answered<KLineBatch>(); }
    SegmentReply segments(const QString &, bool, int) const override { return answered<SegmentReply>(); }
    SnapshotReply snapshot(const QString &, bool, bool) const override { return answered<SnapshotReply>(); }
    TimeshareReply timeshare(const QString &, bool) const override { return answered<TimeshareReply>(); }

private:
    template <class Reply>
    static Reply answered()
    {
        // Result 0 with otherwise default content is an answer without data, so loading can end
        // with an empty chart.
        Reply reply;
        reply.result = 0;
        return reply;
    }
};

} // namespace

// The chart window beside the quote list of the smallest main window the
// docs give (1017 x 800), the trading window hidden, is 708 x 650: its
// compact order panel stands whole, 全撤, 买 and 卖 within the mouse's reach,
// and the quote panel of a five-level instrument shows the best level alone.
// A taller window has room for both.
TEST(MiniInputWidgetInChartTest, WholeInTheChartOfTheSmallestMainWindow)
{
    // The chart window creates the panel itself and is handed no instrument list, so the shared
    // manager is filled and the factory installed before a window is built.
    MarketInstrumentManager::instance()->setInstruments({rebar()});
    MiniInputWidget::installChartPanelFactory();
    MarketManager market{150};
    LOCTradeProcessManager engine;
    RiskSettingManager risk;
    TraderDataManager traders{&engine, &risk};
    struct Case
    {
        QSize size;
        bool depth;
    };
    for (const Case &c : {Case{{708, 650}, false}, Case{{1325, 950}, true}}) {
        SCOPED_TRACE(c.size.height());
        QdDisplayManagerWidget window(nullptr, QdDisplayManagerWidget::Services{
                                                   std::make_shared<RecordingRegistrar>(),
                                                   std::make_shared<SilentChartSource>(), &traders});
        window.resize(c.size);
        window.setMiniOrderHidden(false);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.SetInstrument(rebar(), 5, 2, false);
        // Loading ends asynchronously; the geometry is read only after that and after the pending
        // layout events have run.
        ASSERT_TRUE(waitFor([&] { return !window.isLoading(); }));
        QApplication::processEvents();

        auto *panel = window.findChild<MiniInputWidget *>();
        ASSERT_NE(panel, nullptr);
        for (const QString &text : {QStringLiteral("全撤"), QStringLiteral("买"), QStringLiteral("卖")}) {
            SCOPED_TRACE(text.toStdString());
            QPushButton *button = nullptr;
            for (QPushButton *candidate : panel->findChildren<QPushButton *>())
                if (candidate->text() == text)
                    button = candidate;
            ASSERT_NE(button, nullptr);
            // The visible region leaves out what parent widgets clip, so it spans the full
            // rectangle only if no edge is cut off.
            EXPECT_EQ(button->visibleRegion().boundingRect(), button->rect());
            // A press near the bottom edge, where a cut button has no pixels,
            // reaches it through the window system.
            QSignalSpy clicked(button, &QPushButton::clicked);
            // Three pixels above the lower edge, converted to window coordinates because the click
            // goes to the native window and Qt looks up the widget at that point.
            const QPoint low = button->mapTo(&window, QPoint(button->width() / 2, button->height() - 3));
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, low);
            EXPECT_EQ(clicked.count(), 1);
        }
        QLabel *fifthAsk = nullptr;
        // The label exists at both sizes and only its visibility differs, so it is found by text
        // first and tested afterwards.
        for (QLabel *label : window.findChildren<QLabel *>())
            if (label->text() == QStringLiteral("卖五"))
                fifthAsk = label;
        ASSERT_NE(fifthAsk, nullptr);
        EXPECT_EQ(fifthAsk->isVisible(), c.depth);
    }
    // Factory and instruments belong to the whole process; they are emptied so that tests run
    // later start without them.
    QdMiniOrderPanel::setFactory({});
    MarketInstrumentManager::instance()->setInstruments({});
}

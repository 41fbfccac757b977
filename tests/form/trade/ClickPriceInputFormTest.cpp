/*
 * Tests the click-price order window against recorded market calls, with its message, confirm and
 * cancel hooks replaced by lists, so no dialog opens and no order leaves. The fixture owns the
 * managers the window works on; a test fills accounts, orders or positions, builds the window,
 * selects an instrument and waits for its quote jobs, then clicks ladder rows or buttons and
 * compares the lists. Covered are market registration, the price ladder and its scrolling,
 * splitting a click into open and close orders, refusals, cancels, and the ways the window is
 * closed. Several tests read the window's internal state directly, so they depend on its fields as
 * well as its behaviour.
 */
#include "form/trade/ClickPriceInputForm.h"
#include "form/trade/VolumeInputPopup.h"

#include "NormalInputWidgetTestSupport.h"
#include "custom/orderview/ClickPriceOrderListMainView.h"
#include "custom/orderview/ClickPriceOrderListView.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/market/MarketCombinationManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"
#include "support/LogCapture.h"
#include "support/WaitFor.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QPushButton>
#include <QToolButton>
#include <QSignalSpy>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

using Status = MarketManager::MarketManagerStatus;

class ClickPriceInputFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fillReferenceData(instruments, products);
        // The last argument is the last price, which the ladder is built from: 3501 here.
        calls.quotes.insert("rb2410", testQuote("rb2410", 3499, 3500, 3501));
        calls.quotes.insert("rb2501", testQuote("rb2501", 3599, 3600, 3601));
        calls.quotes.insert("au2412", testQuote("au2412", 560.5f, 560.52f, 560.48f));
        calls.quotes.insert("rb2410C3500", testQuote("rb2410C3500", 50, 51, 50.5f));
    }

    // The window gets pointers to the fixture's managers and its hooks capture the fixture, so it
    // must not outlive the test. The hooks are set before the Ready status is passed in, so
    // whatever follows from that status already meets the recording versions.
    std::unique_ptr<ClickPriceInputForm> makeWindow(bool ready = true)
    {
        const OrderEntryContext context{&market,  &instruments, &products,      &combinations,
                                        &traders, &engine,      calls.regist(), calls.snapshot()};
        auto window = std::make_unique<ClickPriceInputForm>(nullptr, context);
        window->showMessage = [this](QMessageBox::Icon, const QString &title, const QString &text) {
            messages << title + "|" + text;
        };
        window->confirmOrder = [this](const OrderRequestModel &request) -> std::optional<QList<AccountOrderItem>> {
            requests << request;
            // The request is recorded and no account items are handed back, so a test examines
            // what was asked and nothing is submitted from it.
            return std::nullopt;
        };
        window->sendCancel = [this](const LOCOrderModel &order) { cancels << order; };
        if (ready)
            window->slotQuoteManagetStatusChanged(MarketManager::MarketManagerStatus_Ready);
        return window;
    }

    void select(ClickPriceInputForm &window, const QString &id)
    {
        // The spy must exist before the selection, or an early signal would be missed. Two jobs
        // are awaited: the registration and the snapshot, seen as "+ rb2410" and "snapshot rb2410"
        // in the recorded calls. A failed ASSERT in here leaves this helper but not the calling
        // test.
        QSignalSpy finished(&window, &ClickPriceInputForm::quoteJobFinished);
        ASSERT_TRUE(window.setCurrentInstrument(id));
        ASSERT_TRUE(waitFor([&] { return finished.count() == 2; }));
    }

    // The account is put straight into normal status, with no login played through. Passing false
    // for selected gives an account that exists but is not chosen for ordering, which the holder
    // and cancel tests use.
    TraderData *addAccount(qint64 id, double ratio, bool selected = true)
    {
        AccountModel account;
        account.id = id;
        account.accountName = QStringLiteral("acc%1").arg(id);
        account.selected = selected;
        account.ratio = ratio;
        TraderData *data = traders.addAccount(account);
        data->status = TraderStatus_Normal;
        return data;
    }

    static LOCOrderModel order(TraderData *account, const char *id, char side, double price, int remaining)
    {
        LOCOrderModel o;
        // The key comes from the price alone, so two orders at one price share it; a test that
        // needs distinct keys has to set them itself.
        o.orderKey = QStringLiteral("k%1").arg(price);
        o.tradeId = account->tradeId;
        o.accountName = account->account.accountName;
        o.instrumentId = id;
        // Side '0' is buy and '1' is sell, for orders and for ladder rows alike.
        o.direction = LOCTradeDirectionType(side);
        o.limitPrice = price;
        o.volumeRemaining = remaining;
        o.status = LOCTradeOrderStatusType('0');
        return o;
    }

    static CilckPriceOrderModel row(const char *id, float price, char side)
    {
        CilckPriceOrderModel r;
        r.instrumentId = id;
        r.price = price;
        r.direction = LOCTradeDirectionType(side);
        return r;
    }

    MarketManager market{150};
    MarketInstrumentManager instruments;
    MarketProductManager products;
    MarketCombinationManager combinations;
    LOCTradeProcessManager engine;
    RiskSettingManager risk;
    // Built from the addresses of engine and risk, so it is declared after them; members are
    // destroyed in reverse, which also takes it down first.
    TraderDataManager traders{&engine, &risk};
    RecordingMarketCalls calls;
    QStringList messages;
    QList<OrderRequestModel> requests;
    QList<LOCOrderModel> cancels;
};

} // namespace

TEST_F(ClickPriceInputFormTest, RegistrationFollowsTheMarketStatus)
{
    auto window = makeWindow();
    EXPECT_FALSE(window->reregisterPending);
    EXPECT_EQ(window->windowTitle(), "点价报单");
    select(*window, "rb2410");
    EXPECT_EQ(calls.takeCalls(), QStringList({"+ rb2410", "snapshot rb2410"}));
    EXPECT_EQ(window->windowTitle(), "点价下单rb2410");

    // While disconnected nothing is sent, not even for a newly selected instrument; the change is
    // kept as pending. The next Ready catches up: the same instrument is registered again, and
    // after a switch to rb2501 the old rb2410 is first unregistered.
    struct Step
    {
        Status status;
        const char *select;
        bool registered;
        bool pending;
        QStringList calls;
    } steps[] = {
        {MarketManager::MarketManagerStatus_Disconnected, nullptr, false, true, {}},
        {MarketManager::MarketManagerStatus_Ready, nullptr, true, false, {"+ rb2410"}},
        {MarketManager::MarketManagerStatus_Disconnected, "rb2501", false, true, {}},
        {MarketManager::MarketManagerStatus_Ready, nullptr, true, false, {"- rb2410", "+ rb2501"}},
    };
    for (const auto &step : steps) {
        QSignalSpy finished(window.get(), &ClickPriceInputForm::quoteJobFinished);
        window->slotQuoteManagetStatusChanged(step.status);
        if (step.select) {
            ASSERT_TRUE(window->setCurrentInstrument(step.select));
        }
        // A step's calls finish as one job, even the pair "- rb2410", "+ rb2501". A step that
        // expects no calls has no signal to wait for.
        if (!step.calls.isEmpty()) {
            ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
        }
        EXPECT_EQ(window->quoteRegistered, step.registered) << step.status;
        EXPECT_EQ(window->reregisterPending, step.pending) << step.status;
        EXPECT_EQ(calls.takeCalls(), step.calls) << step.status;
    }
    // Pushed quotes end the wait only with a usable last price.
    EXPECT_TRUE(window->waitingForQuote);
    // 100000000 as last price is treated as no price, so the wait goes on; the next quote with
    // 3601 ends it and becomes the current quote.
    window->slotInstrumentSimpleQuoteReceived(testQuote("rb2501", 1, 2, 100000000));
    EXPECT_TRUE(window->waitingForQuote);
    window->slotInstrumentSimpleQuoteReceived(testQuote("rb2501", 3599, 3600, 3601));
    EXPECT_FALSE(window->waitingForQuote);
    EXPECT_FLOAT_EQ(window->currentQuote.lastPrice, 3601);
}

TEST_F(ClickPriceInputFormTest, SnapshotBuildsTheLadderAroundTheBestAsk)
{
    auto window = makeWindow();
    // Size and showing come before the selection, because the visible rows checked below depend on
    // the height of the view.
    window->resize(306, 863);
    window->show();
    select(*window, "rb2410");
    const auto &rows = window->ladder->rows;
    ASSERT_EQ(rows.size(), 200);
    // The ladder starts 100 ticks above the last price and falls one tick a row: 3501 + 100 = 3601
    // at row 0, 3501 at row 100, 3500 at row 101 and 3499 at row 102. The last two are the other
    // prices of the quote and carry row types of their own.
    EXPECT_FLOAT_EQ(rows.first().price, 3601);
    EXPECT_EQ(rows.at(100).rowType, 0);
    EXPECT_EQ(rows.at(101).rowType, 4);
    EXPECT_EQ(rows.at(102).rowType, 3);
    EXPECT_FALSE(window->waitingForQuote);
    auto *view = window->ladder->mainView;
    // The first visible row and the row count must enclose row 101, so the view has scrolled down
    // from the top of the 200 rows.
    EXPECT_GT(view->firstVisibleRow, 0);
    EXPECT_LE(view->firstVisibleRow, 101);
    EXPECT_GT(view->firstVisibleRow + view->visibleRowCount, 101);
    auto *volume = window->findChild<QSpinBox *>("spnVolumeInput");
    volume->setValue(7);
    EXPECT_EQ(view->orderVolume, 7);
    // The captions name what the box shows, also a volume no order takes.
    volume->findChild<QLineEdit *>()->setText("0");
    EXPECT_EQ(view->orderVolume, 0);
}

TEST_F(ClickPriceInputFormTest, ClosedDuringTheSnapshotRequestIsNeverUsed)
{
    auto window = makeWindow();
    // Holds the market calls back, so that the window is destroyed while its request is still
    // under way. Once they are let through, the registration made for the closed window has to be
    // taken back, which "- rb2410" shows.
    calls.setOpen(false);
    ASSERT_TRUE(window->setCurrentInstrument("rb2410"));
    window.reset();
    EXPECT_TRUE(ClickPriceInputForm::openClickPriceWindows.isEmpty());
    calls.setOpen(true);
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        return calls.takeCalls().contains("- rb2410");
    }));
    // Delivers what is still queued after the last call; a late answer aimed at the destroyed
    // window would surface here.
    QCoreApplication::processEvents();
}

TEST_F(ClickPriceInputFormTest, EveryAccountGetsOneHolderOfEachKind)
{
    TraderData *first = addAccount(1, 1);
    addAccount(2, 1, false);
    auto window = makeWindow();
    // The deselected second account gets its holders too: they are made for existing accounts, not
    // just those chosen for ordering.
    EXPECT_EQ(window->orderHolders.size(), 2);
    EXPECT_EQ(window->positionHolders.size(), 2);
    TraderData *third = addAccount(3, 1);
    third->orders = {order(third, "rb2410", '0', 3500, 2)};
    // Account 3 came after the window was built, so its holder is made on the first change; the
    // second change must find that holder and not add another.
    window->orderChanged(third, {}, TraderDataManagerTypes::OrderChangeType(1));
    window->orderChanged(third, {}, TraderDataManagerTypes::OrderChangeType(1));
    EXPECT_EQ(window->orderHolders.size(), 3);
    EXPECT_EQ(window->orderHolders.last()->orders.size(), 1);

    LOCInvestorPositionModel position;
    position.instrumentId = "rb2410";
    first->positions = {position};
    // Change type 4 leaves the holder's positions as they were, though the account already has
    // one; type 2 takes them over.
    window->positionChanged(first, {}, TraderDataManagerTypes::PositionChangeType(4));
    EXPECT_TRUE(window->positionHolders.first()->positions.isEmpty());
    window->positionChanged(first, {}, TraderDataManagerTypes::PositionChangeType(2));
    EXPECT_EQ(window->positionHolders.first()->positions.size(), 1);
    // Still two, since account 3 has had order changes but no position change.
    EXPECT_EQ(window->positionHolders.size(), 2);
}

TEST_F(ClickPriceInputFormTest, LadderOrdersOpenOrClosePerAccountWithRatiosAndHedge)
{
    TraderData *holderOfShort = addAccount(1, 2);
    addAccount(2, 0.5);
    // Short 13 lots, 3 of today and 10 of yesterday. A buy can close these for account 1, while
    // account 2 holds nothing and has to open.
    LOCInvestorPositionModel shortPosition;
    shortPosition.instrumentId = "rb2410";
    shortPosition.direction = LOCTradeDirectionType_Sell;
    shortPosition.todayVolume = 3;
    shortPosition.yesterdayVolume = 10;
    shortPosition.position = 13;
    holderOfShort->positions = {shortPosition};
    // With ratios on, the volume of 4 becomes 4 x 2 = 8 for account 1 and 4 x 0.5 = 2 for account
    // 2.
    traders.ratioOrderEnabled = true;
    auto window = makeWindow();
    select(*window, "rb2410");
    window->findChild<QSpinBox *>("spnVolumeInput")->setValue(4);

    window->buyOpenOrSellOpenClickedSlot(row("rb2410", 3500, '0'), MousePressBttonType_Left);
    // One click gives two requests because a request has a single offset: the close for account 1
    // comes first, then the open for account 2. Account 1 closes its whole 8, as that is within
    // the 13 it holds.
    ASSERT_EQ(requests.size(), 2);
    const OrderRequestModel &close = requests.at(0);
    EXPECT_EQ(close.offset, LOCTradeOffsetType_Close);
    ASSERT_EQ(close.items.size(), 1);
    EXPECT_EQ(close.items.at(0).accountName, "acc1");
    EXPECT_EQ(close.items.at(0).volume, 8);
    ASSERT_EQ(close.closableVolumes.size(), 1);
    EXPECT_EQ(close.closableVolumes.at(0).volume, 13);
    EXPECT_EQ(close.hedge, LOCTradeHedgeType_Speculation);
    EXPECT_EQ(close.priceType, LOCTradeOrderPriceType_LimitPrice);
    EXPECT_DOUBLE_EQ(close.price, 3500);
    const OrderRequestModel &open = requests.at(1);
    EXPECT_EQ(open.offset, LOCTradeOffsetType_Open);
    ASSERT_EQ(open.items.size(), 1);
    EXPECT_EQ(open.items.at(0).volume, 2);

    // SHFE: the close-today part first, bounded by the short side's today volume.
    const auto steps = OrderSubmissionDispatch::plan(&traders, close, close.items, false);
    QList<QPair<LOCTradeOffsetType, int>> inserts;
    // Only the inserts are compared; steps of other kinds in the plan are passed over. The 8 lots
    // split into 3 close-today, all that today's part allows, and 5 as an ordinary close.
    for (const auto &step : steps) {
        if (step.kind == OrderSubmissionPlanner::StepKind::Insert)
            inserts.append({step.offset, step.volume});
    }
    EXPECT_EQ(inserts, (QList<QPair<LOCTradeOffsetType, int>>{{LOCTradeOffsetType_CloseToday, 3},
                                                                {LOCTradeOffsetType_Close, 5}}));

    // "套保" sends hedge orders; the market buttons open at any price.
    requests.clear();
    window->findChild<QCheckBox *>("checkBox_Hedge")->setChecked(true);
    window->buyOpenOrSellOpenButtonClickedSlot("市卖");
    // A sell cannot close account 1's short position, so both accounts open and fit into one
    // request. The price is 0 because the price type is any price.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.at(0).hedge, LOCTradeHedgeType_Hedge);
    EXPECT_EQ(requests.at(0).priceType, LOCTradeOrderPriceType_AnyPrice);
    EXPECT_EQ(requests.at(0).direction, LOCTradeDirectionType_Sell);
    EXPECT_EQ(requests.at(0).offset, LOCTradeOffsetType_Open);
    EXPECT_DOUBLE_EQ(requests.at(0).price, 0);
    EXPECT_EQ(requests.at(0).items.size(), 2);
    EXPECT_TRUE(messages.isEmpty());
}

// A typed volume no order takes and a ladder row beyond the day's limits
// (3150.9 and 3851.1 for this quote) are refused, naming the field or the
// limit; nothing is asked or sent.
TEST_F(ClickPriceInputFormTest, TypedVolumesAndRowsBeyondTheDayLimitsAreRefused)
{
    addAccount(1, 1);
    auto window = makeWindow();
    select(*window, "rb2410");
    auto *volume = window->findChild<QSpinBox *>("spnVolumeInput")->findChild<QLineEdit *>();
    const struct
    {
        const char *volume;
        float price;
        const char *refusal;
    } cases[] = {
        {"0", 3500, "手数错误|委托手数0必须大于0"},
        {"-3", 3500, "手数错误|委托手数-3必须大于0"},
        {"1", 3900, "价格错误|委托价格3900高于涨停价3851"},
        {"1", 3100, "价格错误|委托价格3100低于跌停价3151"},
    };
    for (const auto &c : cases) {
        messages.clear();
        // The old text is selected and deleted by key so that the new volume passes through the
        // spin box's own input checks, as it does for a trader.
        QTest::keyClick(volume, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(volume, Qt::Key_Delete);
        QTest::keyClicks(volume, QString::fromUtf8(c.volume));
        // 0 and -3 have to stay in the box as typed; if it corrected them, the refusal below would
        // not be reached with that volume.
        EXPECT_EQ(volume->text(), QString::fromUtf8(c.volume));
        window->buyOpenOrSellOpenClickedSlot(row("rb2410", c.price, '0'), MousePressBttonType_Left);
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.refusal)}) << c.volume << " " << c.price;
    }
    EXPECT_TRUE(requests.isEmpty());
}

TEST_F(ClickPriceInputFormTest, ClicksAreRefusedWithoutInstrumentQuoteOrAccounts)
{
    auto window = makeWindow();
    window->buyOpenOrSellOpenClickedSlot(row("rb2410", 3500, '0'), MousePressBttonType_Left);
    select(*window, "rb2410C3500");
    window->buyOpenOrSellOpenClickedSlot(row("rb2410C3500", 50, '0'), MousePressBttonType_Left);
    select(*window, "rb2410");
    window->buyOpenOrSellOpenButtonClickedSlot("市买");
    // Three clicks leave two messages: the first has no instrument selected, and the two with an
    // instrument together add just the missing account. The lists are compared whole, so a further
    // message would fail the test.
    EXPECT_EQ(messages, QStringList({"合约错误|尚未选定合约", "账户错误|没有可允许下单的账户"}));
    EXPECT_TRUE(requests.isEmpty());
}

TEST_F(ClickPriceInputFormTest, CancelsMatchDecimalPricesAndCaptionsCountEveryAccount)
{
    TraderData *first = addAccount(1, 1);
    TraderData *second = addAccount(2, 1, false);
    // The orders are in place before the window is built, as no orderChanged is sent in this test.
    first->orders = {order(first, "au2412", '0', 560.52, 2), order(first, "au2412", '1', 560.52, 1),
                     order(first, "au2412", '0', 560.5, 4)};
    second->orders = {order(second, "au2412", '0', 560.52, 3), order(second, "rb2410", '1', 3500, 9)};
    auto window = makeWindow();
    select(*window, "au2412");
    // Buys in au2412 are 2 + 4 from the first account and 3 from the deselected second, 9 in all;
    // with the one sell that makes 10. The 9 lots in rb2410 belong to another instrument and stay
    // out.
    EXPECT_EQ(window->findChild<QPushButton *>("removeBuyButton")->text(), "撤买9");
    EXPECT_EQ(window->findChild<QPushButton *>("removeSellButton")->text(), "撤卖1");
    EXPECT_EQ(window->findChild<QPushButton *>("removeAllButton")->text(), "撤全部10");

    // The row price is a float and the order prices are doubles, so the two forms of 560.52 are
    // not equal bit for bit and the match has to allow for that. The right press cancels nothing
    // until the check box is set.
    window->buyOpenOrSellOpenClickedSlot(row("au2412", 560.52f, '0'), MousePressBttonType_Right);
    EXPECT_TRUE(cancels.isEmpty());
    window->findChild<QCheckBox *>("checkBox_leftButtonOrderCancel")->setChecked(true);
    window->buyOpenOrSellOpenClickedSlot(row("au2412", 560.52f, '0'), MousePressBttonType_Right);
    // The buys at 560.52 of both accounts go; the sell at that price and the buy at 560.5 stay.
    ASSERT_EQ(cancels.size(), 2);
    EXPECT_EQ(cancels.at(0).accountName, "acc1");
    EXPECT_EQ(cancels.at(1).accountName, "acc2");

    cancels.clear();
    window->findChild<QPushButton *>("removeSellButton")->click();
    ASSERT_EQ(cancels.size(), 1);
    EXPECT_EQ(cancels.at(0).direction, LOCTradeDirectionType_Sell);
}

// The pad opens in the window's column under the volume box and the ladder
// makes room: it never lies over a ladder row or a cancel button, and a
// choice or a key closes it.
TEST_F(ClickPriceInputFormTest, VolumePadMakesRoomInsteadOfCoveringTheLadder)
{
    auto window = makeWindow();
    window->show();
    auto *box = window->findChild<QSpinBox *>("spnVolumeInput");
    auto *pad = window->findChild<VolumeInputPopup *>();
    // The widgets may have different parents, so their rectangles are brought into the window's
    // coordinates before they are compared.
    const auto area = [&](QWidget *w) { return QRect(w->mapTo(window.get(), QPoint()), w->size()); };
    const int ladderHeight = window->ladder->height();
    QTest::mouseClick(box->findChild<QLineEdit *>(), Qt::LeftButton);
    ASSERT_TRUE(pad->isVisible());
    // The layout changes when events are processed, not within the click, so the smaller height
    // has to be waited for.
    ASSERT_TRUE(waitFor([&] { return window->ladder->height() < ladderHeight; }));
    for (QWidget *covered : {static_cast<QWidget *>(window->ladder), window->findChild<QWidget *>("removeBuyButton"),
                             window->findChild<QWidget *>("removeAllButton"),
                             window->findChild<QWidget *>("removeSellButton")})
        EXPECT_FALSE(area(pad).intersects(area(covered))) << covered->objectName().toStdString();
    QTest::keyClick(box->findChild<QLineEdit *>(), Qt::Key_5);
    EXPECT_FALSE(pad->isVisible());
}

// The click-price window cut to a screen of 800 rows (775 pixels high), the
// rows built before or after the cut: the last price lies in the middle
// third of the rows the trader sees, after the opening and again after the
// market has moved onto the last row in view. The prices are written with
// the product's decimals.
TEST_F(ClickPriceInputFormTest, TheLastPriceStaysInTheMiddleThirdAtACutHeight)
{
    const struct
    {
        const char *name;
        int openedAt;
    } cases[] = {{"opened cut", 775}, {"cut after the rows came", 1100}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto window = makeWindow();
        QMap<QString, InstrumentQuoteModel> live{{"rb2410", calls.quotes.value("rb2410")}};
        ClickPriceOrderListMainView *view = window->ladder->mainView;
        // The view asks for its quote through this hook, so changing live below moves the market
        // without a pushed quote.
        view->quoteSnapshot = [&live](const QString &id) { return live.value(id); };
        window->resize(306, c.openedAt);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        select(*window, "rb2410");
        window->resize(306, 775);
        QCoreApplication::processEvents();
        // Exact comparison works because the moved price is copied from a row. If no row has the
        // price the result is -1, which fails the middle-third test.
        const auto rowOfLast = [&] {
            for (int i = 0; i < window->ladder->rows.size(); ++i) {
                if (window->ladder->rows.at(i).price == live["rb2410"].lastPrice)
                    return i;
            }
            return -1;
        };
        // With 24 rows visible from row 90, a third is 8, and rows 98 to 105 pass. The division
        // rounds down, so the middle part takes up the remainder.
        const auto inMiddleThird = [&] {
            const int third = view->visibleRowCount / 3;
            const int row = rowOfLast();
            return row >= view->firstVisibleRow + third
                   && row < view->firstVisibleRow + view->visibleRowCount - third;
        };
        // Makes sure the cut height really leaves a short view, 18 to 25 rows; otherwise the check
        // below would say little about a small screen.
        ASSERT_GE(view->visibleRowCount, 18);
        ASSERT_LT(view->visibleRowCount, 26);
        EXPECT_TRUE(inMiddleThird()) << rowOfLast() << " in " << view->firstVisibleRow << "+"
                                     << view->visibleRowCount;

        // The market on the last row in view.
        const int lastInView = view->firstVisibleRow + view->visibleRowCount - 1;
        // The test does not scroll: the view has to notice the new price by itself and bring its
        // row back, which takes time.
        live["rb2410"].lastPrice = window->ladder->rows.at(lastInView).price;
        ASSERT_TRUE(waitFor([&] { return inMiddleThird(); }))
            << rowOfLast() << " in " << view->firstVisibleRow << "+" << view->visibleRowCount;
    }
}

TEST_F(ClickPriceInputFormTest, LadderPricesAreWrittenWithTheProductsDecimals)
{
    auto window = makeWindow();
    window->show();
    select(*window, "au2412");
    const ClickPriceOrderListMainView *view = window->ladder->mainView;
    // Rows from 100 ticks above the last price, 560.48.
    EXPECT_EQ(view->priceText(window->ladder->rows.at(99).price), "560.50");
    EXPECT_EQ(view->priceText(window->ladder->rows.at(100).price), "560.48");
    select(*window, "rb2410");
    // The same view changes to whole numbers when the instrument changes.
    EXPECT_EQ(view->priceText(window->ladder->rows.at(100).price), "3501");
}

// Without a window manager the window has no title bar: its own button
// "关闭" and Escape close it (and it leaves the open windows), wherever the
// keyboard is in it; Escape over the open volume pad closes the pad alone.
TEST_F(ClickPriceInputFormTest, ItsOwnButtonAndEscapeCloseTheWindow)
{
    const struct
    {
        const char *name;
        std::function<void(ClickPriceInputForm &)> close;
    } cases[] = {
        {"the button",
         [](ClickPriceInputForm &w) {
             auto *button = w.findChild<QToolButton *>("btnCloseWindow");
             ASSERT_NE(button, nullptr);
             EXPECT_EQ(button->text(), QStringLiteral("关闭"));
             QTest::mouseClick(button, Qt::LeftButton);
         }},
        {"Escape in the instrument box",
         [](ClickPriceInputForm &w) { QTest::keyClick(w.findChild<QLineEdit *>("edtInstrumentID"), Qt::Key_Escape); }},
        {"Escape in the volume box",
         [](ClickPriceInputForm &w) {
             QLineEdit *edit = w.findChild<QSpinBox *>("spnVolumeInput")->findChild<QLineEdit *>();
             QTest::mouseClick(edit, Qt::LeftButton);
             // The first Escape must find the pad open, or it would close the window and the
             // second would have nothing left to test.
             ASSERT_TRUE(w.volumePopup->isVisible());
             QTest::keyClick(edit, Qt::Key_Escape);
             EXPECT_FALSE(w.volumePopup->isVisible());
             EXPECT_TRUE(w.isVisible());
             QTest::keyClick(edit, Qt::Key_Escape);
         }},
        {"Escape on the window", [](ClickPriceInputForm &w) { QTest::keyClick(&w, Qt::Key_Escape); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // As the trading window opens it.
        QPointer<ClickPriceInputForm> window = makeWindow().release();
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        window->activateWindow();
        // Key presses depend on focus, so the window has to be active before the case runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        c.close(*window);
        ASSERT_FALSE(window->isVisible());
        // Deleted later, as a closed window is.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
        EXPECT_TRUE(ClickPriceInputForm::openClickPriceWindows.isEmpty());
    }
}

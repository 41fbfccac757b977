/*
 * GoogleTest cases that drive the order entry widget with recorded market calls instead of a live
 * feed, and check what it registers, shows and passes on for confirmation. A fixture owns the
 * managers, the canned quotes and the message list; its helpers build a shown widget on them and
 * select an instrument once the background calls have finished. Tests then act through slots,
 * child widgets found by object name or synthetic keys, and read labels, caches and callbacks.
 * Label updates can be queued, so events are often processed between an action and its check.
 */
#include "form/trade/NormalInputWidget.h"
#include "form/trade/PriceTypeText.h"

#include "NormalInputWidgetTestSupport.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/market/MarketCombinationManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"
#include "support/LogCapture.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "form/trade/FrameEx.h"
#include "localStrategy/widgets/LocalStrategyWidget.h"

#include <QCheckBox>

#include <gtest/gtest.h>

#include <thread>

namespace {

// The widget gets pointers to these members and a callback that captures the fixture, so it must
// die before them. Tests ensure this by holding it in a local unique_ptr.
class NormalInputWidgetTest : public ::testing::Test
{
protected:
    // The three prices are bid, ask and last, in that order: rb2410 has bid 3499, ask 3500 and
    // last 3501. The expected labels below are worked out from these figures, so changing one here
    // breaks distant tests.
    void SetUp() override
    {
        fillReferenceData(instruments, products);
        calls.quotes.insert("rb2410", testQuote("rb2410", 3499, 3500, 3501));
        calls.quotes.insert("rb2501", testQuote("rb2501", 3599, 3600, 3601));
        calls.quotes.insert("au2412", testQuote("au2412", 560.5f, 560.52f, 560.48f));
    }

    // Builds the widget in the state the tests start from: messages recorded as "title|text"
    // instead of opening a dialog, the market reported ready, and the window shown. Tests that
    // need accounts at the start call addAccount first.
    std::unique_ptr<NormalInputWidget> makeWidget()
    {
        const OrderEntryContext context{&market,  &instruments, &products,      &combinations,
                                        &traders, &engine,      calls.regist(), calls.snapshot()};
        auto widget = std::make_unique<NormalInputWidget>(nullptr, context);
        widget->showMessage = [this](QMessageBox::Icon, const QString &title, const QString &text) {
            messages << title + "|" + text;
        };
        // Until the market is reported ready a selection registers nothing, and select() would
        // wait in vain for its two signals.
        widget->slotQuoteManagetStatusChanged(MarketManager::MarketManagerStatus_Ready);
        // Qt's isVisible() is false for children of a hidden window, so the visibility checks on
        // the estimate labels depend on this.
        widget->show();
        return widget;
    }

    // Selects and waits for the registration and the snapshot.
    void select(NormalInputWidget &widget, const QString &id)
    {
        // The spy must exist before the selection, or a job that finishes quickly could go
        // uncounted. Two signals are expected even on a switch, where three calls are recorded:
        // withdrawal, registration and snapshot.
        QSignalSpy finished(&widget, &NormalInputWidget::quoteJobFinished);
        // A failing ASSERT in a helper returns from the helper only; the calling test goes on, so
        // its later checks may fail as a consequence.
        ASSERT_TRUE(widget.setCurrentInstrument(id, -1));
        ASSERT_TRUE(waitFor([&] { return finished.count() == 2; }));
        QCoreApplication::processEvents();
    }

    // Adds a selected account with normal status. The returned pointer lets a test adjust the data
    // further, as the overseas account does with its outer field.
    TraderData *addAccount(qint64 id, double ratio, double available = 100000)
    {
        AccountModel account;
        account.id = id;
        account.accountName = QStringLiteral("acc%1").arg(id);
        account.selected = true;
        account.ratio = ratio;
        TraderData *data = traders.addAccount(account);
        data->status = TraderStatus_Normal;
        data->tradingAccount.available = available;
        return data;
    }

    // The name must match the label's object name exactly: findChild returns null otherwise, and
    // the result is dereferenced unchecked.
    static QString text(NormalInputWidget &widget, const char *name)
    {
        return widget.findChild<QLabel *>(name)->text();
    }
    static QSpinBox *volume(NormalInputWidget &widget) { return widget.findChild<QSpinBox *>("spnVolumeInput"); }
    // The price box is looked up as a plain QWidget and its inner line edit is returned, so that
    // tests can type into it and read the shown text.
    static QLineEdit *priceEditor(NormalInputWidget &widget)
    {
        return widget.findChild<QWidget *>("spnPriceInput")->findChild<QLineEdit *>();
    }

    MarketManager market{150};
    MarketInstrumentManager instruments;
    MarketProductManager products;
    MarketCombinationManager combinations;
    LOCTradeProcessManager engine;
    RiskSettingManager risk;
    // Takes the addresses of engine and risk, so it stays declared after them: members are built
    // in declaration order and destroyed in reverse.
    TraderDataManager traders{&engine, &risk};
    RecordingMarketCalls calls;
    QStringList messages;
};

} // namespace

// takeCalls empties the record as it returns it, so each expectation covers only what happened
// since the previous one. On the switch to rb2501 the old registration has to go before the new
// one is made.
TEST_F(NormalInputWidgetTest, RegistrationFollowsTheSelectionsInOrder)
{
    auto widget = makeWidget();
    select(*widget, "rb2410");
    EXPECT_EQ(calls.takeCalls(), QStringList({"+ rb2410", "snapshot rb2410"}));
    EXPECT_TRUE(widget->quoteRegistered());
    select(*widget, "rb2501");
    EXPECT_EQ(calls.takeCalls(), QStringList({"- rb2410", "+ rb2501", "snapshot rb2501"}));

    // The same instrument again changes nothing.
    EXPECT_FALSE(widget->setCurrentInstrument("rb2501", -1));
    EXPECT_FALSE(widget->afterInstrumentSelected("rb2501"));
    // Gives the event loop a turn, so that a call wrongly scheduled by the repeated selection
    // would show up in the record.
    QTest::qWait(1);
    EXPECT_TRUE(calls.takeCalls().isEmpty());

    // The order tab resets: the registration is withdrawn.
    widget->slotOrderTabBarClicked(0);
    ASSERT_TRUE(waitFor([&] { return !calls.takeCalls().isEmpty(); }));
    EXPECT_TRUE(widget->currentInstrument().instrumentID.isEmpty());
    EXPECT_TRUE(widget->findChild<QLineEdit *>("edtInstrumentID")->text().isEmpty());
}

TEST_F(NormalInputWidgetTest, NotReadyRegistersNothingAndShowsNoStaleQuote)
{
    auto widget = makeWidget();
    select(*widget, "rb2410");
    calls.takeCalls();
    widget->slotQuoteManagetStatusChanged(MarketManager::MarketManagerStatus_Disconnected);
    EXPECT_EQ(widget->lastQuote().updateTime, 0);
    // select() does not fit here: it waits for two finished jobs, while a selection without a
    // ready market is expected to produce the withdrawal of rb2410 and nothing else.
    ASSERT_TRUE(widget->setCurrentInstrument("rb2501", -1));
    ASSERT_TRUE(waitFor([&] { return calls.takeCalls() == QStringList({"- rb2410"}); }));
    EXPECT_FALSE(widget->quoteRegistered());
    EXPECT_TRUE(widget->waitingForQuote());
    EXPECT_EQ(text(*widget, "lblBuyPrice"), "—");
}

// The gate is shut, so the registration is still running when the widget is destroyed. It opens
// again only after reset() returns, on the same thread, so a destructor that waited for the job
// would hang here. The registration must still be withdrawn although its widget is gone.
TEST_F(NormalInputWidgetTest, ClosedWhileARegistrationRunsIsNeverUsedAgain)
{
    auto widget = makeWidget();
    calls.setOpen(false);
    ASSERT_TRUE(widget->setCurrentInstrument("rb2410", -1));
    widget.reset();
    calls.setOpen(true);
    // The registration in flight, its snapshot, then the withdrawal.
    ASSERT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        return calls.takeCalls().contains("- rb2410");
    }));
    // Delivers what is still queued after the withdrawal; nothing of it may reach the destroyed
    // widget.
    QCoreApplication::processEvents();
}

TEST_F(NormalInputWidgetTest, PriceTypes)
{
    struct Case
    {
        QString id;
        int type;
        QString buy;
        QString sell;
    };
    // Type 0 takes the own side (buy at bid 3499, sell at ask 3500) and type 1 the opposite side.
    // Type 2 takes the day's limits, type 3 the last price. Type 4 goes one tick past the opposite
    // side: 3500 + 1 and 3499 - 1 for rb2410, 560.52 + 0.02 and 560.50 - 0.02 for au2412.
    const Case cases[] = {
        {"rb2410", 0, "3499", "3500"},          {"rb2410", 1, "3500", "3499"},
        {"rb2410", 2, "3851", "3151"},          {"rb2410", 3, "3501", "3501"},
        {"rb2410", 4, "3501", "3498"},          {"au2412", 1, "560.52", "560.50"},
        {"au2412", 4, "560.54", "560.48"},
    };
    for (const Case &c : cases) {
        // A new widget per case keeps the price type chosen in one case from carrying over into
        // the next.
        auto widget = makeWidget();
        select(*widget, c.id);
        auto *menu = widget->findChildren<QMenu *>().last();
        // The type is chosen as a user would, by triggering the menu action whose text is the
        // type's name.
        for (QAction *action : widget->findChildren<QAction *>()) {
            if (action->text() == priceTypeText(c.type))
                action->trigger();
        }
        Q_UNUSED(menu)
        EXPECT_EQ(widget->priceType(), c.type);
        EXPECT_EQ(text(*widget, "lblBuyPrice"), c.buy) << c.id.toStdString() << " " << c.type;
        EXPECT_EQ(text(*widget, "lblSellPrice"), c.sell) << c.id.toStdString() << " " << c.type;
        EXPECT_EQ(priceEditor(*widget)->text(), priceTypeText(c.type));
    }
}

// Type 5 is a typed price, used for both sides. A pushed quote leaves it alone, but selecting
// another instrument returns the widget to type 1, so the buy label becomes rb2501's ask of 3600.
TEST_F(NormalInputWidgetTest, TypedPriceUntilTheNextSnapshot)
{
    auto widget = makeWidget();
    select(*widget, "rb2410");
    priceEditor(*widget)->setText("3512");
    QCoreApplication::processEvents();
    EXPECT_EQ(widget->priceType(), 5);
    EXPECT_EQ(text(*widget, "lblBuyPrice"), "3512");
    EXPECT_EQ(text(*widget, "lblSellPrice"), "3512");
    // A push keeps the typed price.
    InstrumentQuoteModel push = testQuote("rb2410", 3400, 3401, 3402);
    widget->slotInstrumentSimpleQuoteReceived(push);
    EXPECT_EQ(text(*widget, "lblBuyPrice"), "3512");
    select(*widget, "rb2501");
    EXPECT_EQ(widget->priceType(), 1);
    EXPECT_EQ(text(*widget, "lblBuyPrice"), "3600");
}

TEST_F(NormalInputWidgetTest, QuoteFromAnotherThreadArrivesQueued)
{
    auto widget = makeWidget();
    select(*widget, "rb2410");
    ASSERT_EQ(text(*widget, "lblBuyPrice"), "3500");
    std::thread market([&] { widget->onSimpleQuotePushed(testQuote("rb2410", 3519, 3520, 3521)); });
    // After the join the quote has certainly been handed over, so an unchanged label shows that
    // the update is waiting for the main thread and was not merely late.
    market.join();
    // Nothing touched the labels on the market thread.
    EXPECT_EQ(text(*widget, "lblBuyPrice"), "3500");
    ASSERT_TRUE(waitFor([&] { return text(*widget, "lblBuyPrice") == "3520"; }));
    EXPECT_EQ(text(*widget, "lblSellOne"), "卖一  3520");
    EXPECT_EQ(text(*widget, "lblBuyOneVol"), "    7");
}

TEST_F(NormalInputWidgetTest, QuoteWithoutLastPriceKeepsWaiting)
{
    // With no canned quote the snapshot has nothing usable to offer, so the widget is still
    // waiting once select() returns.
    calls.quotes.clear();
    auto widget = makeWidget();
    select(*widget, "rb2410");
    EXPECT_TRUE(widget->waitingForQuote());
    // A last price of 0 does not end the wait, even with bid and ask present. Neither does the
    // next quote, which is complete but belongs to another instrument.
    widget->slotInstrumentSimpleQuoteReceived(testQuote("rb2410", 1, 2, 0));
    EXPECT_TRUE(widget->waitingForQuote());
    widget->slotInstrumentSimpleQuoteReceived(testQuote("rb2501", 1, 2, 3));
    EXPECT_TRUE(widget->waitingForQuote());
    widget->slotInstrumentSimpleQuoteReceived(testQuote("rb2410", 1, 2, 3));
    EXPECT_FALSE(widget->waitingForQuote());
}

TEST_F(NormalInputWidgetTest, TotalVolume)
{
    struct Case
    {
        bool ratioOrdering;
        int volume;
        QString total;
    };
    // With ratio ordering each account's share is cut to whole lots before adding: 3 × 1.0 + 3 ×
    // 0.5 gives 3 + 1 = 4, and a volume of 1 gives 1 + 0 = 1. Without it both accounts take the
    // full volume, 3 + 3 = 6.
    const Case cases[] = {{true, 3, "共4手"}, {false, 3, "共6手"}, {true, 1, "共1手"}, {false, 1, "共2手"}};
    addAccount(1, 1.0);
    addAccount(2, 0.5);
    for (const Case &c : cases) {
        traders.ratioOrderEnabled = c.ratioOrdering;
        auto widget = makeWidget();
        // Setting the flag above notifies nobody, so the signal is emitted by hand to make the
        // widget take up the accounts and the new setting.
        emit traders.tradeRatioChanged();
        volume(*widget)->setValue(c.volume);
        QCoreApplication::processEvents();
        EXPECT_EQ(text(*widget, "lblVolumeTotal"), c.total) << c.ratioOrdering << " " << c.volume;
    }
}

TEST_F(NormalInputWidgetTest, MaximumCaptionsFillTheVolume)
{
    auto widget = makeWidget();
    struct Case
    {
        const char *caption;
        QString text;
        int volume;
    };
    // The order matters: the dash in the second case holds no number, so the box must keep the 12
    // that the first case put there.
    const Case cases[] = {{"lblSellOpenMax", "<=12", 12}, {"lblSellOpenMax", "<=—", 12}, {"lblShortBackhandMax", "<=3", 3}};
    for (const Case &c : cases) {
        auto *label = widget->findChild<QLabel *>(c.caption);
        label->setText(c.text);
        QTest::mouseRelease(label, Qt::LeftButton);
        EXPECT_EQ(volume(*widget)->value(), c.volume) << c.text.toStdString();
    }
}

TEST_F(NormalInputWidgetTest, OptionHidesEstimatesAndCustomButton)
{
    auto widget = makeWidget();
    // This instrument is an option. Going back to the future afterwards checks that the labels and
    // the button are restored, not just switched off.
    select(*widget, "rb2410C3500");
    EXPECT_FALSE(widget->findChild<QLabel *>("labelMargin")->isVisible());
    EXPECT_FALSE(widget->findChild<QLabel *>("labelCommissionText")->isVisible());
    EXPECT_FALSE(widget->findChild<QPushButton *>("btnSelectUserInstrument")->isEnabled());
    select(*widget, "rb2410");
    EXPECT_TRUE(widget->findChild<QLabel *>("labelMargin")->isVisible());
    EXPECT_TRUE(widget->findChild<QPushButton *>("btnSelectUserInstrument")->isEnabled());
}

TEST_F(NormalInputWidgetTest, LockBlocksSelections)
{
    auto widget = makeWidget();
    select(*widget, "rb2410");
    // The lock has to hold on three routes: the instrument slot, the position slot and the direct
    // call. The volume box must also stay at 1 although the direct call passes 5.
    widget->findChild<QPushButton *>("btnLock")->setChecked(true);
    InstrumentModel other;
    other.instrumentID = "rb2501";
    widget->slotUpdateSelectedInstrument(other);
    widget->slotUpdateSelectedPosition("rb2501");
    EXPECT_FALSE(widget->setCurrentInstrument("rb2501", 5));
    EXPECT_EQ(widget->currentInstrument().instrumentID, "rb2410");
    EXPECT_EQ(volume(*widget)->value(), 1);
    widget->findChild<QPushButton *>("btnLock")->setChecked(false);
    widget->slotUpdateSelectedPosition("rb2501");
    EXPECT_EQ(widget->currentInstrument().instrumentID, "rb2501");
}

TEST_F(NormalInputWidgetTest, UnknownTypedInstrumentIsRefused)
{
    auto widget = makeWidget();
    select(*widget, "rb2410");
    auto *edit = widget->findChild<QLineEdit *>("edtInstrumentID");
    edit->setText("zz9999");
    // QLineEdit::setText does not emit editingFinished, so the signal that ends a user's input is
    // sent by hand.
    emit edit->editingFinished();
    EXPECT_EQ(messages, QStringList({"合约输入错误|输入的合约: zz9999 不存在"}));
    EXPECT_EQ(edit->text(), "rb2410");
}

TEST_F(NormalInputWidgetTest, RateCachesHoldOneItemPerAccountAndKey)
{
    addAccount(1, 1.0);
    addAccount(2, 1.0);
    auto widget = makeWidget();
    emit traders.tradeRatioChanged();
    select(*widget, "rb2410");
    select(*widget, "rb2501");
    QCoreApplication::processEvents();
    // rb2410 and rb2501 share the product's margin rates; commissions are per
    // instrument. No trading unit runs here, so every query failed and is
    // not asked again.
    EXPECT_EQ(widget->marginRateCache().size(), 2);
    EXPECT_EQ(widget->commissionRateCache().size(), 4);
    for (const MarginRateCacheItem &item : widget->marginRateCache())
        EXPECT_EQ(item.state, MarginRateCacheItem::Failed);
    EXPECT_EQ(text(*widget, "lblBuyOpenMax"), "<=—");
    // Resetting the order tab also drops the cached rates, failed ones included.
    widget->slotOrderTabBarClicked(0);
    EXPECT_TRUE(widget->marginRateCache().isEmpty());
}

TEST_F(NormalInputWidgetTest, SubmissionBuildsTheRequestAndGuardsRepeats)
{
    addAccount(1, 1.0);
    addAccount(2, 2.0);
    traders.ratioOrderEnabled = true;
    auto widget = makeWidget();
    emit traders.tradeRatioChanged();
    select(*widget, "rb2410");
    volume(*widget)->setValue(3);
    QCoreApplication::processEvents();
    qint64 now = 10000;
    // The clock is replaced so that the repeat guard can be tested to the millisecond without
    // sleeping.
    widget->nowMs = [&] { return now; };
    QList<OrderRequestModel> confirmed;
    // Records the request and returns an empty optional instead of a list of account orders, so
    // the test ends at the confirmation step.
    widget->confirmOrder = [&](const OrderRequestModel &request) -> std::optional<QList<AccountOrderItem>> {
        confirmed << request;
        return std::nullopt;
    };
    LocalStrategyWidget chooser;
    widget->setStrategyWidget(&chooser);

    widget->openLongOrderFrameClicked(nullptr);
    ASSERT_EQ(confirmed.size(), 1);
    // This refers to an element of confirmed, and a later append may move the elements. It is
    // therefore read only before the next click that can add a request.
    const OrderRequestModel &request = confirmed.front();
    // The default price type buys at the ask, 3500. With ratios 1.0 and 2.0 a volume of 3 becomes
    // 3 and 6 lots.
    EXPECT_EQ(request.price, 3500);
    ASSERT_EQ(request.items.size(), 2);
    EXPECT_EQ(request.items.at(0).volume, 3);
    EXPECT_EQ(request.items.at(1).volume, 6);
    EXPECT_TRUE(request.closableVolumes.isEmpty());

    // 499 ms later: refused; 500 ms after the first: through.
    now += 499;
    widget->openShortOrderFrameClicked(nullptr);
    EXPECT_EQ(messages, QStringList({"操作频繁|操作过于频繁，请稍后再试"}));
    // The clock is now 10500, 500 ms after the accepted click but 1 ms after the refused one. The
    // click goes through, so a refusal must not restart the interval.
    now += 1;
    widget->closeLongActionTriggered(false);
    ASSERT_EQ(confirmed.size(), 2);
    // A close carries one closable volume entry per account, whereas the opening request above
    // carried none.
    EXPECT_EQ(confirmed.at(1).closableVolumes.size(), 2);
    EXPECT_EQ(char(confirmed.at(1).direction), '1');

    // A close-and-reverse with a strategy chosen is refused before the accounts.
    chooser.findChild<QCheckBox *>()->setChecked(true);
    chooser.strategyModel.strategyType = "TWAP";
    // A full second keeps the repeat guard quiet, so the message checked next comes from the
    // strategy rule.
    now += 1000;
    widget->backhandLongActionTriggered(false);
    EXPECT_EQ(messages.last(), "警告|反手单不支持算法拆单，请重新选择！");
    EXPECT_EQ(confirmed.size(), 2);

    // Neither side holds a position: the close panel refuses.
    now += 1000;
    widget->findChild<FrameEx *>("frmCloseOuter")->mouseClicked(nullptr);
    EXPECT_EQ(messages.last(), "平仓错误|选定合约没有可平仓位");
}

// Keys typed into the price and volume boxes: what the box, the buttons and
// the total show is what the confirmation gets, or the click is refused with
// a message naming the field. Nothing typed loses its sign or falls back to
// an earlier value.
TEST_F(NormalInputWidgetTest, TypedPriceAndVolumeGoAsShownOrAreRefusedNamingTheField)
{
    addAccount(1, 1.0);
    auto widget = makeWidget();
    emit traders.tradeRatioChanged();
    select(*widget, "rb2410");
    qint64 now = 10000;
    // Every click a second after the last: the repeat guard stays out of it.
    widget->nowMs = [&] { return now += 1000; };
    QList<OrderRequestModel> confirmed;
    widget->confirmOrder = [&](const OrderRequestModel &request) -> std::optional<QList<AccountOrderItem>> {
        confirmed << request;
        return std::nullopt;
    };
    // Real key events are used instead of setText, so the editor's own input handling takes part.
    // Selecting everything and deleting first means that empty keys leave an empty box, which two
    // of the cases need.
    const auto type = [](QLineEdit *editor, const QString &keys) {
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, keys);
        QCoreApplication::processEvents();
    };
    QLineEdit *volumeEditor = volume(*widget)->findChild<QLineEdit *>();
    // The quote's limits for the day are 3150.9 and 3851.1 (testQuote).
    const struct
    {
        const char *price;
        const char *volume;
        const char *shownPrice;
        const char *total;
        // An empty text means that the click must reach the confirmation; otherwise it is the
        // complete recorded message, title included.
        const char *refusal;
        // Compared only for accepted cases; the 0 in refused ones is a filler.
        double sent;
    } cases[] = {
        {"3520", "2", "3520", "共2手", "", 3520},
        {"3500.5", "1", "3501", "共1手", "", 3501},
        {"-5", "1", "-5", "共1手", "价格错误|委托价格-5必须大于0", 0},
        {"", "1", "", "共1手", "价格错误|委托价格为空，请输入委托价格", 0},
        {"5000", "1", "5000", "共1手", "价格错误|委托价格5000高于涨停价3851", 0},
        {"3100", "1", "3100", "共1手", "价格错误|委托价格3100低于跌停价3151", 0},
        {"3520", "0", "3520", "共0手", "手数错误|委托手数0必须大于0", 0},
        {"3520", "-3", "3520", "共-3手", "手数错误|委托手数-3必须大于0", 0},
        {"3520", "", "3520", "共0手", "手数错误|委托手数为空，请输入委托手数", 0},
        {"3500.5", "1", "3501", "共1手", "", 3501},
    };
    // One widget serves all cases, so each starts from what the previous one typed. A value
    // falling back to an earlier one would show here, for instance an empty volume sent as the -3
    // before it.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.price) + " / " + c.volume);
        messages.clear();
        confirmed.clear();
        type(priceEditor(*widget), QString::fromUtf8(c.price));
        type(volumeEditor, QString::fromUtf8(c.volume));
        EXPECT_EQ(volumeEditor->text(), QString::fromUtf8(c.volume));
        EXPECT_EQ(text(*widget, "lblVolumeTotal"), QString::fromUtf8(c.total));
        // While it is typed the buttons show the price on the tick.
        EXPECT_EQ(text(*widget, "lblBuyPrice"), QString::fromUtf8(c.shownPrice));
        widget->openLongOrderFrameClicked(nullptr);
        EXPECT_EQ(messages.join(' '), QString::fromUtf8(c.refusal));
        // The box and both buttons show one price, the one that is sent.
        EXPECT_EQ(priceEditor(*widget)->text(), QString::fromUtf8(c.shownPrice));
        EXPECT_EQ(text(*widget, "lblBuyPrice"), QString::fromUtf8(c.shownPrice));
        EXPECT_EQ(text(*widget, "lblSellPrice"), QString::fromUtf8(c.shownPrice));
        if (*c.refusal) {
            EXPECT_TRUE(confirmed.isEmpty());
            continue;
        }
        ASSERT_EQ(confirmed.size(), 1);
        // The comparison goes through sentPrice, which gives the price as it is sent for this
        // instrument: 3500.5 typed on a tick of 1 must come out as 3501.
        EXPECT_DOUBLE_EQ(OrderSubmissionPlanner::sentPrice(confirmed.front().price, confirmed.front().instrument), c.sent);
        ASSERT_EQ(confirmed.front().items.size(), 1);
        EXPECT_EQ(QString::number(confirmed.front().items.front().volume), QString::fromUtf8(c.volume));
    }
}

// A logout removes the accounts; the entry drops their keys at once and the
// quotes that keep coming never ask the trader data for them again.
TEST_F(NormalInputWidgetTest, AnAccountThatLeftIsNeverAskedForAgain)
{
    addAccount(-1, 1);
    auto widget = makeWidget();
    select(*widget, "rb2410");
    AccountModel gone;
    gone.id = -1;
    ASSERT_TRUE(traders.deleteAccount(gone));

    // Capturing starts after the deletion, so only what the three quotes below cause is counted.
    LogCapture log;
    for (float last : {3502.0f, 3503.0f, 3504.0f})
        widget->slotInstrumentSimpleQuoteReceived(testQuote("rb2410", last - 2, last - 1, last));
    // The final quote has last 3504 and therefore ask 3503. The label shows that the quotes were
    // really processed, so the missing log entry is not due to their being ignored.
    EXPECT_EQ(text(*widget, "lblBuyPrice"), "3503");
    EXPECT_EQ(log.count(QStringLiteral("未能获取账户的数据")), 0);
    EXPECT_EQ(text(*widget, "lblVolumeTotal"), "共0手");
}

// A domestic account's broker knows no overseas contract (it answers a rate
// query for one with "找不到合约"), the overseas broker no domestic one:
// each account is asked the rates of its own market's instruments only.
TEST_F(NormalInputWidgetTest, AnAccountIsAskedTheRatesOfItsOwnMarketOnly)
{
    // The existing list is read and extended, so that rb2410 is still listed for the second
    // selection.
    QList<InstrumentModel> listed = instruments.instruments().values();
    InstrumentModel gold;
    gold.instrumentID = "GC2404";
    gold.productID = "GC";
    gold.exchange = "COMEX";
    gold.productClass = "1";
    gold.priceTick = 0.1;
    gold.volumeMultiple = 100;
    gold.outer = true;
    listed << gold;
    instruments.setInstruments(listed);
    ProductModel product;
    product.productID = "GC";
    product.exchange = "COMEX";
    product.tick = 0.1f;
    product.tickDecimals = 1;
    product.valid = true;
    product.outer = true;
    products.setProducts({product});
    calls.quotes.insert("GC2404", testQuote("GC2404", 2050.1f, 2050.3f, 2050.2f));
    addAccount(1, 1.0);
    // Marks account 2 as the overseas one; account 1 keeps its default and stays domestic.
    addAccount(2, 1.0)->outer = 1;
    auto widget = makeWidget();
    emit traders.tradeRatioChanged();
    // Flattens both caches into "account key" strings, margin items by product first, then
    // commission items by instrument. The expected lists depend on that order.
    const auto askedAccounts = [&] {
        QStringList keys;
        for (const MarginRateCacheItem &item : widget->marginRateCache())
            keys << item.accountKey + " " + item.productId;
        for (const CommissionRateCacheItem &item : widget->commissionRateCache())
            keys << item.accountKey + " " + item.instrumentId;
        return keys;
    };
    select(*widget, "GC2404");
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
    EXPECT_EQ(askedAccounts(), QStringList({"2 GC", "2 GC2404"}));
    select(*widget, "rb2410");
    // The gold entries of account 2 remain after the switch, and only account 1 gains entries for
    // rb2410. "1 GC" or "2 rb" would mean that an account was asked about the other market.
    EXPECT_EQ(askedAccounts(), QStringList({"2 GC", "1 rb", "2 GC2404", "1 rb2410"}));
}

// The arrows on a named price step from the last price it is worth and make
// a typed price; the name no longer holds the box.
TEST_F(NormalInputWidgetTest, ArrowsStepANamedPriceFromTheLastPrice)
{
    auto widget = makeWidget();
    select(*widget, "rb2410");
    ASSERT_EQ(priceEditor(*widget)->text(), "对手价");
    // The named price is worth 3500 for buying and 3499 for selling, so neither can serve as the
    // single start. The step goes from the last price, 3501 + 1 = 3502, and then holds for both
    // sides.
    QTest::keyClick(priceEditor(*widget), Qt::Key_Up);
    QCoreApplication::processEvents();
    EXPECT_EQ(priceEditor(*widget)->text(), "3502");
    EXPECT_EQ(widget->priceType(), 5);
    EXPECT_EQ(text(*widget, "lblBuyPrice"), "3502");
    EXPECT_EQ(text(*widget, "lblSellPrice"), "3502");
}

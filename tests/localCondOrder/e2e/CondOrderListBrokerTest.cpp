#include "localCondOrder/manager/e2e/CondOrderBrokerFixture.h"

#include "localCondOrder/CondOrderRowText.h"
#include "localCondOrder/LocalCondOrderListView.h"
#include "model/QuoteServerStatusModel.h"
#include "support/ContextMenuClick.h"
#include "support/LogCapture.h"
#include "support/ModalDialog.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <memory>

// The conditional-order list over the running price engine: a stop-loss on
// the demo account's long rb2405 shows as a working row, fires on the market
// simulator's walk, closes the position at the simulated broker front, and
// its row then shows the engine's report.
class CondOrderListBrokerTest : public CondOrderBrokerFixture
{
protected:
    void TearDown() override
    {
        list.reset();
        CondOrderBrokerFixture::TearDown();
    }

    // The list over the fixture's price engine; boxes it shows are kept,
    // unless realBoxes.
    std::unique_ptr<LocalCondOrderListView> makeList()
    {
        LocalCondOrderListView::Services services;
        services.priceEngine = engine.get();
        if (!realBoxes) {
            services.showMessage = [this](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
                boxes << title + QLatin1Char('|') + text;
            };
        }
        services.confirm = [](QWidget *, const QString &, const QString &) { return false; };
        return std::make_unique<LocalCondOrderListView>(services);
    }

    // The account and the price engine started, the list made over them:
    // false when the start failed.
    bool startWithList()
    {
        startMarketAndAccount();
        if (HasFatalFailure())
            return false;
        startEngine();
        list = makeList();
        prices = list->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
        EXPECT_NE(prices, nullptr);
        return prices != nullptr;
    }

    // A cell of the list's one price-order row; empty while there is none.
    QString cell(int column) const
    {
        const QTableWidgetItem *item = prices->rowCount() == 1 ? prices->item(0, column) : nullptr;
        return item ? item->text() : QString();
    }

    // The account, the engine and the list started, then the stop of the
    // long lots added, fired on the walk and filled at the front, its row in
    // the list: false when any of it failed.
    bool stopClosedTheLots(LocalPriceCondOrderModel *stop)
    {
        if (!startWithList())
            return false;
        const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
        EXPECT_LT(now.upperLimitPrice, InstrumentQuoteModel::absentPriceBound);
        *stop = stopOfTheLongLots(now);
        emit engine->signalAddLocalPriceCondOrderModel(*stop);
        const bool listed = waitFor([&] { return prices->rowCount() == 1; }, kLimitMs);
        const bool closed = listed && waitFor([&] { return heldLots("rb2405") == 0; }, kLimitMs);
        EXPECT_TRUE(listed);
        EXPECT_TRUE(closed);
        return now.upperLimitPrice < InstrumentQuoteModel::absentPriceBound && closed;
    }

    // The list shown with its price tab in front; the row's state cell
    // clicked and right-clicked, and the entry of the menu that opens
    // chosen. False when the menu did not offer it.
    bool chooseFromMenu(int row, const QString &entry)
    {
        list->resize(1200, 400);
        list->show();
        if (!QTest::qWaitForWindowExposed(list.get()))
            return false;
        list->findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentWidget(prices->parentWidget());
        const QPoint cell = prices->visualRect(prices->model()->index(row, 0)).center();
        QTest::mouseClick(prices->viewport(), Qt::LeftButton, {}, cell);
        return rightClickMenu(prices, cell, entry).contains(entry);
    }

    bool realBoxes = false;
    QStringList boxes;
    std::unique_ptr<LocalCondOrderListView> list;
    QTableWidget *prices = nullptr;
};

TEST_F(CondOrderListBrokerTest, StopRowFollowsTheEngineUntilItFillsAtTheBroker)
{
    LocalPriceCondOrderModel stop;
    if (!stopClosedTheLots(&stop))
        return;
    EXPECT_TRUE(filled(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 3));
    // The engine's report marks the row "已触发" in red.
    EXPECT_TRUE(waitFor([&] { return prices->item(0, 0) && prices->item(0, 0)->text() == QStringLiteral("已触发"); },
                        kLimitMs));
    EXPECT_EQ(prices->item(0, 0)->foreground().color(), CondOrderRowText::reportedStateColour());
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join('\n'));
    stopAccount();
}

// The front refuses the stop's order by its answer alone: the row shows why
// beside its state, and ends paused after the third refusal in a row.
TEST_F(CondOrderListBrokerTest, RefusalByTheAnswerAloneShowsOnTheRow)
{
    if (!startWithList())
        return;

    ASSERT_TRUE(sim.brokerControl(QStringLiteral("refuse-request ReqOrderInsert 30 平仓量超过持仓量"))
                    .startsWith(QLatin1String("OK")));
    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    ASSERT_LT(now.upperLimitPrice, InstrumentQuoteModel::absentPriceBound);
    emit engine->signalAddLocalPriceCondOrderModel(stopOfTheLongLots(now));

    ASSERT_TRUE(waitFor([&] { return cell(0) == QStringLiteral("暂停"); }, kLimitMs)) << cell(0).toStdString();
    EXPECT_EQ(cell(10), QStringLiteral("报单被拒绝：平仓量超过持仓量"));
    EXPECT_EQ(prices->item(0, 10)->toolTip(), QStringLiteral("报单被拒绝：平仓量超过持仓量"));
    EXPECT_EQ(heldLots("rb2405"), 3);
    stopAccount();
}

// The front requires the statement confirmed and stays connected into the
// next trading day, whose statement awaits confirmation: a stop that fires
// meanwhile is kept at the client, its row working and saying why, and
// nothing reaches the front. Once the trader confirms, it fires and closes.
TEST_F(CondOrderListBrokerTest, StopFiredBeforeTheNewDaysStatementIsConfirmedWaitsOnItsRow)
{
    if (!startWithList())
        return;
    ASSERT_TRUE(sim.brokerControl(QStringLiteral("require-confirm on")).startsWith(QLatin1String("OK")));

    // The market-data side's new day has the unit ask the broker.
    QuoteServerStatusModel status;
    status.tradingDay = sim.brokerControl(QStringLiteral("next-day")).mid(3);
    emit MarketManager::instance()->signalQuoteServerStatus(status);
    ASSERT_TRUE(waitFor([&] { return view().settlementUnconfirmed; }, kLimitMs));
    const int sent = sim.received(QStringLiteral("ReqOrderInsert")).size();

    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    ASSERT_LT(now.upperLimitPrice, InstrumentQuoteModel::absentPriceBound);
    emit engine->signalAddLocalPriceCondOrderModel(stopOfTheLongLots(now));
    const QString unconfirmed = QStringLiteral("交易账户ID为:1 未确认核算单，无法执行报单");
    ASSERT_TRUE(waitFor([&] { return cell(10) == unconfirmed; }, kLimitMs)) << cell(10).toStdString();
    EXPECT_EQ(cell(0), QStringLiteral("正常"));
    EXPECT_EQ(sim.received(QStringLiteral("ReqOrderInsert")).size(), sent);

    const std::shared_ptr<LOCTradeProcessUnit> unit = manager->findUnit(QStringLiteral("1"));
    ASSERT_TRUE(unit);
    confirmSettlement(unit);
    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 0; }, kLimitMs));
    EXPECT_TRUE(filled(LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, 3));
    EXPECT_TRUE(waitFor([&] { return cell(0) == QStringLiteral("已触发"); }, kLimitMs)) << cell(0).toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join('\n'));
    stopAccount();
}

// A stop that fired and closed the position at the broker is the trader's
// to delete: its row leaves the list and its stored row is marked deleted.
// A start shows only working orders and those stored in flight, so the mark
// is what keeps one whose settled row the database had not taken (it
// refused that write alone: the row still says in flight) from being
// followed and shown again by the next start.
TEST_F(CondOrderListBrokerTest, DeletedTriggeredRowIsGoneForGood)
{
    LogCapture log;
    sqlite("create trigger refuseSettled before update on LocalPriceCond "
           "when new.firingRef = 0 and new.ISVALID = 1 begin select raise(abort, 'disk full'); end;");
    LocalPriceCondOrderModel stop;
    if (!stopClosedTheLots(&stop))
        return;
    // Settled in the engine, its row still stored in flight.
    ASSERT_TRUE(waitFor([&] { return log.count(QStringLiteral("因触发引起的修改ID为1的价格条件单状态时出错")) > 0; },
                        kLimitMs));
    ASSERT_TRUE(waitFor([&] { return cell(0) == QStringLiteral("已触发"); }, kLimitMs));
    EXPECT_EQ(sqlite("select CONDORDERSTATE, firingRef <> 0 from LocalPriceCond"), "1|1");
    emit engine->signalAddLocalPriceCondOrderModel(takeProfitOf(stop));
    ASSERT_TRUE(waitFor([&] { return prices->rowCount() == 2; }, kLimitMs));

    ASSERT_TRUE(chooseFromMenu(0, QStringLiteral("删除")));
    ASSERT_TRUE(waitFor([&] { return prices->rowCount() == 1; }, kLimitMs));
    EXPECT_EQ(prices->item(0, 0)->text(), QStringLiteral("正常"));
    EXPECT_EQ(sqlite("select CONDORDERSTATE, ISVALID from LocalPriceCond order by id"), "1|0\n0|1");
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join('\n'));

    list.reset();
    engine.reset();
    sqlite("drop trigger refuseSettled");
    startEngine();
    list = makeList();
    prices = list->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    engine->startPriceCondOrderThread();
    ASSERT_TRUE(waitFor([&] { return prices->rowCount() == 1; }, kLimitMs));
    EXPECT_EQ(cell(0), QStringLiteral("正常"));
    stopAccount();
}

// A stop whose order is on its way (the front answers nothing) cannot be
// deleted: its fate decides whether it works again. The box says so and the
// row stays.
TEST_F(CondOrderListBrokerTest, RowOfAStopOnItsWayStaysAndTheBoxSaysWhy)
{
    realBoxes = true;
    if (!startWithList())
        return;
    ASSERT_TRUE(sim.brokerControl(QStringLiteral("silence ReqOrderInsert on")).startsWith(QLatin1String("OK")));
    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    ASSERT_LT(now.upperLimitPrice, InstrumentQuoteModel::absentPriceBound);
    emit engine->signalAddLocalPriceCondOrderModel(stopOfTheLongLots(now));
    ASSERT_TRUE(waitFor([&] { return sim.received(QStringLiteral("ReqOrderInsert")).size() == 1; }, kLimitMs));
    ASSERT_TRUE(waitFor([&] { return cell(0) == QStringLiteral("已触发"); }, kLimitMs)) << cell(0).toStdString();

    QString shown;
    onModal<QMessageBox>([&](QMessageBox *box) {
        shown = box->windowTitle() + QLatin1Char('|') + box->text();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    ASSERT_TRUE(chooseFromMenu(0, QStringLiteral("删除")));
    ASSERT_TRUE(waitFor([&] { return !shown.isEmpty(); }, kLimitMs));
    EXPECT_EQ(shown, QStringLiteral("删除|条件单已触发，正在等待报单结果，暂不能删除"));
    EXPECT_EQ(prices->rowCount(), 1);
    EXPECT_EQ(sqlite("select CONDORDERSTATE, ISVALID from LocalPriceCond"), "1|1");
    ASSERT_TRUE(sim.brokerControl(QStringLiteral("silence ReqOrderInsert off")).startsWith(QLatin1String("OK")));
    stopAccount();
}

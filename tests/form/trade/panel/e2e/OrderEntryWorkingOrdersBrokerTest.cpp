#include "form/trade/OrderEntryBrokerFixture.h"
#include "form/trade/panel/InputOrderPanelWidget.h"

#include <QCheckBox>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

// An order entered once for three accounts logged in at the simulated front,
// with volume ratios 1, 2 and 0.5, reaches the front as three orders of the
// ratio volumes; the working-order panel lists them and its one-key cancel
// cancels each once. The front's price stays above the buy price, so the
// orders rest.
class OrderEntryWorkingOrdersBrokerTest : public OrderEntryBrokerFixture
{
protected:
    void SetUp() override
    {
        TradeEngineFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QList<InstrumentModel> list = frontInstruments();
        for (InstrumentModel &instrument : list) {
            instrument.priceTick = 1;
            instrument.maxLimitOrderVolume = 500;
        }
        instruments.setInstruments(list);
        calls.quotes.insert("rb2405", testQuote("rb2405", 3799, 3800, 3801));
        accounts = {account(1, 1, "880001"), account(2, 1, "880002"), account(3, 8, "880001")};
        setUpAccounts({1, 2, 0.5});
        if (HasFatalFailure())
            return;
        for (const AccountModel &account : accounts) {
            const std::shared_ptr<LOCTradeProcessUnit> unit = loggedIn(account);
            ASSERT_TRUE(unit);
            confirmSettlement(unit);
        }
        ASSERT_TRUE(waitFor([&] {
            for (const AccountModel &account : accounts) {
                const auto data = traderData->findTraderDataByID(QString::number(account.id));
                if (!data || data->status != TraderStatus_Normal || data->settlementUnconfirmed)
                    return false;
            }
            return true;
        }, 15000));
        ASSERT_TRUE(front.control(QStringLiteral("set-price rb2405 3900")).startsWith("OK"));
    }

    void TearDown() override
    {
        panel.reset();
        OrderEntryBrokerFixture::TearDown();
    }

    // Orders of the account that the trader data holds.
    QList<LOCOrderModel> ordersOf(const AccountModel &account) const
    {
        const auto data = traderData->findTraderDataByID(QString::number(account.id));
        return data ? data->orders : QList<LOCOrderModel>();
    }

    // The record of each order request the front received: "user@broker volume".
    QStringList receivedOrders() const
    {
        QStringList out;
        for (const QJsonObject &request : front.received(QStringLiteral("ReqOrderInsert"))) {
            const QJsonObject record = request.value(QStringLiteral("record")).toObject();
            out << QStringLiteral("%1@%2 %3")
                       .arg(record.value("InvestorID").toString(), record.value("BrokerID").toString())
                       .arg(record.value("VolumeTotalOriginal").toInt());
        }
        out.sort();
        return out;
    }

    std::unique_ptr<InputOrderPanelWidget> panel;
};

TEST_F(OrderEntryWorkingOrdersBrokerTest, RatioOrdersReachTheFrontShowInThePanelAndCancelOnce)
{
    makeWidget();
    QStringList refusals;
    widget->showMessage = [&](QMessageBox::Icon, const QString &, const QString &text) { refusals << text; };
    widget->findChild<QSpinBox *>("spnVolumeInput")->setValue(2);
    QSignalSpy finished(widget.get(), &NormalInputWidget::quoteJobFinished);
    ASSERT_TRUE(widget->setCurrentInstrument("rb2405", -1));
    ASSERT_TRUE(waitFor([&] { return finished.count() == 2 && !widget->waitingForQuote(); }));
    widget->findChild<QCheckBox *>("fastOrderCheckBox")->click();

    widget->openLongOrderFrameClicked(nullptr);
    EXPECT_TRUE(refusals.isEmpty()) << qPrintable(refusals.join('|'));
    ASSERT_TRUE(waitFor([&] { return front.received(QStringLiteral("ReqOrderInsert")).size() == 3; }, 15000));
    EXPECT_EQ(receivedOrders(), QStringList({"880001@8888 1", "880001@9999 2", "880002@9999 4"}));
    const QJsonObject first = front.received(QStringLiteral("ReqOrderInsert")).front().value("record").toObject();
    EXPECT_DOUBLE_EQ(first.value("LimitPrice").toDouble(), 3800.0);

    // Each account's order rests at the front and reaches the panel.
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(accounts.begin(), accounts.end(), [&](const AccountModel &account) {
            const QList<LOCOrderModel> orders = ordersOf(account);
            return orders.size() == 1 && InputOrderPanelWidget::isCancellable(orders.front());
        });
    }, 15000));
    panel = std::make_unique<InputOrderPanelWidget>(
        nullptr, InputOrderPanelWidget::Services{traderData.get(), manager.get(), &instruments, &products});
    panel->cancelPaceMs = 20;
    panel->show();
    for (const AccountModel &account : accounts)
        panel->updateOrders(ordersOf(account), TraderDataManager::OrderChangeType_Init);
    auto *table = panel->findChild<QTableWidget *>("dataTable");
    ASSERT_TRUE(waitFor([&] { return table->item(2, 14) != nullptr; }));
    QStringList shown;
    for (int row = 0; row < 3; ++row)
        shown << table->item(row, 14)->text() + " " + table->item(row, 7)->text() + " " + table->item(row, 2)->text();
    shown.sort();
    EXPECT_EQ(shown, QStringList({"880001 1 rb2405", "880001 2 rb2405", "880002 4 rb2405"}));

    // A second click while the paced loop runs starts nothing.
    auto *button = panel->findChild<QPushButton *>("btnAllCancel");
    bool disabledDuringLoop = false;
    QTimer::singleShot(5, panel.get(), [&] {
        disabledDuringLoop = !button->isEnabled() && panel->oneKeyCancelRunning();
        panel->cancelAllOrders();
    });
    button->click();
    EXPECT_TRUE(disabledDuringLoop);
    EXPECT_TRUE(button->isEnabled());
    ASSERT_TRUE(waitFor([&] { return front.received(QStringLiteral("ReqOrderAction")).size() == 3; }, 15000));
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(accounts.begin(), accounts.end(), [&](const AccountModel &account) {
            const QList<LOCOrderModel> orders = ordersOf(account);
            return orders.size() == 1 && orders.front().status == LOCTradeOrderStatusType_Canceled;
        });
    }, 15000));
    // Pressed again: nothing is cancellable any more in the panel's copy once
    // it is updated, and the guard keeps a repeat from reaching the front.
    for (const AccountModel &account : accounts)
        panel->updateOrders(ordersOf(account), TraderDataManager::OrderChangeType_Update);
    button->click();
    EXPECT_EQ(front.received(QStringLiteral("ReqOrderAction")).size(), 3);
}

#include "form/trade/OrderEntryBrokerFixture.h"
#include "form/trade/panel/InputOrderForm.h"
#include "form/trade/panel/InputOrderPanelWidget.h"

#include <QDateTime>
#include <QTabWidget>
#include <QTableWidget>

#include <memory>

namespace {

// The demo account logged in at the simulated broker front, shown by the
// trading window on its "委托" tab: every order sent has a row there, a
// refused one with the broker's or the exchange's reason, and a filled one
// with the average price of its fills.
class OrderRowsBrokerFrontTest : public OrderEntryBrokerFixture
{
protected:
    void SetUp() override
    {
        OrderEntryBrokerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        instruments.setInstruments(frontInstruments());
        // The trading window's panels read the process-wide reference data.
        MarketInstrumentManager::instance()->setInstruments(frontInstruments());
        MarketProductManager::instance()->setProducts({rebarProduct()});
        logInDemoAccount();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(front.control(QStringLiteral("set-price rb2405 3900")).startsWith("OK"));

        InputOrderFormServices services;
        services.panels.traderData = traderData.get();
        services.panels.engine = manager.get();
        services.panels.clock = [] { return QDateTime::currentDateTime(); };
        services.panels.addLog = [this](int level, const QString &text) {
            logView << QStringLiteral("%1 %2").arg(level).arg(text);
        };
        services.panels.message = [](QWidget *, QMessageBox::Icon, const QString &, const QString &) {};
        services.panels.ask = [](QWidget *, const QString &, const QString &) { return false; };
        services.panels.askYesNo = [](QWidget *, const QString &, const QString &, const QString &) { return false; };
        services.orderEntry = OrderEntryContext{&market,           &instruments,  &products,      &combinations,
                                                traderData.get(), manager.get(), calls.regist(), calls.snapshot()};
        services.startEngines = [] {};
        form = std::make_unique<InputOrderForm>(nullptr, services);
        traderData->addSingleAccountListener(form.get());
        form->resize(1400, 500);
        form->show();
        QTabWidget *tabs = form->tradeInfoTabs();
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) == QStringLiteral("委托"))
                tabs->setCurrentIndex(i);
        }
        table = form->orderPanel()->findChild<QTableWidget *>(QStringLiteral("dataTable"));
    }

    void TearDown() override
    {
        if (form)
            traderData->removeSingleAccountListener(form.get());
        form.reset();
        OrderEntryBrokerFixture::TearDown();
    }

    // A rebar buy of the demo account, sent as the order entry sends it.
    void buy(double price, int volume, int orderRef)
    {
        manager->reqOrderInsert(QStringLiteral("1"), QStringLiteral("rb2405"), LOCTradeDirectionType_Buy,
                                LOCTradeOffsetType_Open, price, volume, orderRef, LOCTradeOrderPriceType_LimitPrice,
                                LOCTradeHedgeType_Speculation, nullptr);
    }

    // The texts of the row of the order with that reference, as shown; empty
    // while it has no row.
    QStringList rowOf(int orderRef) const
    {
        for (int row = 0; row < table->rowCount(); ++row) {
            const QTableWidgetItem *first = table->item(row, 0);
            if (!first || first->data(Qt::UserRole).value<LOCOrderModel>().orderRef != orderRef)
                continue;
            QStringList texts;
            for (int column = 0; column < InputOrderPanelWidget::kColumnCount; ++column)
                texts << (table->item(row, column) ? table->item(row, column)->text() : QString());
            return texts;
        }
        return {};
    }

    // The row's cell in that column, once it shows the text.
    bool rowShows(int orderRef, int column, const QString &text) const
    {
        return waitFor([&] { return rowOf(orderRef).value(column) == text; }, 15000);
    }

    QString exchangeIdOf(int orderRef) const
    {
        for (const LOCOrderModel &order : form->orderPanel()->orderList()) {
            if (order.orderRef == orderRef)
                return order.orderSysId;
        }
        return QString();
    }

    std::unique_ptr<InputOrderForm> form;
    QTableWidget *table = nullptr;
    QStringList logView;
};

TEST_F(OrderRowsBrokerFrontTest, RefusedOrdersHaveRowsWithTheirReasons)
{
    const struct
    {
        const char *control;
        const char *status;
        const char *logged;
    } cases[] = {
        // The broker's error answer and nothing else.
        {"refuse-request ReqOrderInsert 31 CTP:资金不足", "错误：CTP:资金不足", "31报单错误：CTP:资金不足"},
        // The error answer and the error return.
        {"reject-order 15 CTP:报单价格不合法", "错误：CTP:报单价格不合法", "15报单错误：CTP:报单价格不合法"},
        // Taken by the broker, refused by the exchange.
        {"exchange-reject 交易所拒单:超出申报限额", "错误：交易所拒单:超出申报限额", "报单错误：交易所拒单:超出申报限额"},
    };
    int orderRef = 101;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.control);
        ASSERT_TRUE(front.control(QString::fromUtf8(c.control)).startsWith("OK"));
        buy(3800, 1, orderRef);
        EXPECT_TRUE(rowShows(orderRef, 3, QString::fromUtf8(c.status))) << rowOf(orderRef).join('|').toStdString();
        const QStringList row = rowOf(orderRef);
        EXPECT_EQ(row.value(2), QStringLiteral("rb2405"));
        EXPECT_EQ(row.value(6), QStringLiteral("3800"));
        EXPECT_EQ(row.value(14), QStringLiteral("880001"));
        EXPECT_TRUE(logView.filter(QString::fromUtf8(c.logged)).size() == 1) << logView.join('\n').toStdString();
        front.control(QStringLiteral("refuse-request ReqOrderInsert off"));
        ++orderRef;
    }
    // One row an order, each under its account, which takes it away when
    // it is unticked.
    EXPECT_EQ(form->orderPanel()->orderList().size(), 3);
    form->orderPanel()->removeAccountRows(QStringLiteral("1"));
    EXPECT_TRUE(form->orderPanel()->orderList().isEmpty());
}

TEST_F(OrderRowsBrokerFrontTest, FilledOrdersShowTheAveragePriceOfTheirFills)
{
    // Resting below the market of 3900: one lot filled at its limit, the
    // other when the market comes down to 3790.
    buy(3800, 2, 201);
    ASSERT_TRUE(waitFor([&] { return !exchangeIdOf(201).isEmpty(); }, 15000));
    EXPECT_TRUE(rowShows(201, 11, QStringLiteral("-")));
    ASSERT_TRUE(front.control(QStringLiteral("fill %1 1").arg(exchangeIdOf(201))).startsWith("OK"));
    EXPECT_TRUE(rowShows(201, 9, QStringLiteral("1")));
    // An average of fills keeps two decimals: it need not be on the tick.
    EXPECT_TRUE(rowShows(201, 11, QStringLiteral("3800.00"))) << rowOf(201).join('|').toStdString();
    ASSERT_TRUE(front.control(QStringLiteral("set-price rb2405 3790")).startsWith("OK"));
    EXPECT_TRUE(rowShows(201, 3, QStringLiteral("已成交")));
    EXPECT_TRUE(rowShows(201, 11, QStringLiteral("3795.00"))) << rowOf(201).join('|').toStdString();
    // The record every view reads holds it too.
    const TraderData *account = traderData->getAccount(QStringLiteral("1"));
    ASSERT_NE(account, nullptr);
    ASSERT_EQ(account->orders.size(), 1);
    EXPECT_DOUBLE_EQ(account->orders.front().tradedAveragePrice, 3795.0);
}

} // namespace

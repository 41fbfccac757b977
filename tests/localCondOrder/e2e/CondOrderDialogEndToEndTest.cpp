#include "localCondOrder/manager/e2e/CondOrderBrokerFixture.h"

#include "localCondOrder/LocalCondOrderConfirmDialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTimer>

// A conditional order entered in the dialog for the demo account: stored in
// client.sqlite by the price engine, fired on the market simulator's price
// walk and filled at the simulated broker front.
using CondOrderDialogEndToEndTest = CondOrderBrokerFixture;

TEST_F(CondOrderDialogEndToEndTest, OrderEnteredInTheDialogFiresAndFillsAtTheBroker)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitFor([&] { return !market->getInstrumentQuoteSnapshot("rb2405").instrumentID.isEmpty(); },
                        kLimitMs));
    startEngine();
    QList<int> triggered;
    QObject::connect(engine.get(), &LocalPriceCondOrderManager::signalStatePriceCondOrder, &http,
                     [&](int id, LocalCondOrderState state, QString) {
                         if (state == LocalCondOrderState_Triggered)
                             triggered << id;
                     });

    MarketManager &quotes = *market;
    CondOrderDialogServices services;
    services.priceEngine = engine.get();
    services.storedQuote = [&quotes](const QString &id) { return quotes.getInstrumentQuoteSnapshot(id); };
    services.tradingDay = [&quotes] { return quotes.getTradingDay(); };
    services.requestSnapshot = [&quotes](const QString &id, bool, bool,
                                         const CondOrderDialogServices::SnapshotDone &done) {
        LocalTimeCondOrderManager::SnapshotReply reply;
        reply.result = 0;
        reply.quotes.append({id, quotes.getInstrumentQuoteSnapshot(id)});
        done(reply);
    };
    QStringList messages;
    services.showMessage = [&](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
        messages << title + QLatin1Char('|') + text;
    };

    // Buy one lot at the market price once the last price is at or above the
    // day's lower limit, i.e. on the next quote.
    OrderInputModel order;
    order.instrumentId = QStringLiteral("rb2405");
    order.volume = 1;
    order.priceType = '2';
    order.accounts = {{QStringLiteral("1"), account.accountName, 1.0}};
    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    ASSERT_GT(now.lowerLimitPrice, 0.0f);
    LocalCondOrderConfirmDialog dialog(order, nullptr, services);
    QTimer::singleShot(0, &dialog, [&] {
        dialog.findChild<QComboBox *>(QStringLiteral("condOrderCompareCbx"))->setCurrentIndex(0);
        dialog.findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox"))->setValue(now.lowerLimitPrice);
        dialog.findChild<QPushButton *>(QStringLiteral("okPtn"))->click();
        if (dialog.isVisible())
            dialog.reject();
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));

    ASSERT_TRUE(waitFor([&] { return triggered.size() == 1; }, kLimitMs));
    // The engine shows the trigger first and then writes the row.
    const QString row = QStringLiteral("select ACCOUNTID || ',' || INSTRUMENTID || ',' || ORDERCOUNT || ',' || "
                                       "CONDORDERSTATE from LocalPriceCond where id = %1")
                            .arg(triggered.front());
    EXPECT_TRUE(waitFor([&] { return sqlite(row) == QLatin1String("1,rb2405,1,1"); }, kLimitMs)) << qPrintable(sqlite(row));
    ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 4; }, kLimitMs));
    EXPECT_TRUE(filled(LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, 1));
    stopAccount();
}

#include "localCondOrder/manager/e2e/CondOrderBrokerFixture.h"

#include "localCondOrder/LocalCondOrderConfirmDialog.h"
#include "localCondOrder/LocalManualStopLossDialog.h"
#include "localCondOrder/manager/AddRefusalCases.h"
#include "support/UserTextCapture.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <optional>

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

// "保存" in the stop-loss dialog of the account's long rb2405 while the
// database refuses new rows (a full disk): the stop is never placed, and
// the log view and a notice say so at once; the log view never reads
// "用户添加持仓条件单：…" of it. Saved again once the database takes rows, the
// stop is announced once stored and closes the lots at the front: the
// front got the one close of that stop and nothing of the first.
TEST_F(CondOrderDialogEndToEndTest, StopLossTheDatabaseRefusedIsToldAndNeverAnnounced)
{
    startMarketAndAccount();
    if (HasFatalFailure())
        return;
    startEngine();
    engine->startPriceCondOrderThread();
    UserTextCapture user;
    MarketManager &quotes = *market;
    CondOrderDialogServices services;
    services.priceEngine = engine.get();
    services.storedQuote = [&quotes](const QString &id) { return quotes.getInstrumentQuoteSnapshot(id); };
    services.tradingDay = [&quotes] { return quotes.getTradingDay(); };
    QStringList messages;
    services.showMessage = [&](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
        messages << title + QLatin1Char('|') + text;
    };
    LOCInvestorPositionModel longLots;
    for (const LOCInvestorPositionModel &position : view().positions) {
        if (position.instrumentId == QLatin1String("rb2405") && position.direction == LOCTradeDirectionType_Buy)
            longLots = position;
    }
    ASSERT_EQ(longLots.position, 3);
    const InstrumentQuoteModel now = market->getInstrumentQuoteSnapshot("rb2405");
    ASSERT_LT(now.upperLimitPrice, InstrumentQuoteModel::absentPriceBound);
    const QString announced = QStringLiteral("用户添加持仓条件单：合约：rb2405");
    const QString refused = QStringLiteral("价格条件单未能写入本地数据库，未添加，不会触发：合约：rb2405");

    for (const bool refusing : {true, false}) {
        SCOPED_TRACE(refusing ? "the database refusing" : "the database taking rows");
        std::optional<RefusedAdds> full;
        if (refusing)
            full.emplace(addRefusals().front(), QDir(dataDir.path()).filePath(QStringLiteral("client.sqlite")),
                         QStringLiteral("LocalPriceCond"));
        // A stop at the upper limit: the walk's next price goes through it.
        LocalManualStopLossDialog dialog(longLots, nullptr, services);
        QTimer::singleShot(0, &dialog, [&] {
            dialog.findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox_3"))->setValue(0);
            dialog.findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox_4"))->setValue(now.upperLimitPrice);
            dialog.findChild<QSpinBox *>(QStringLiteral("spinBox"))->setValue(3);
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("pushButton_3")), Qt::LeftButton);
            if (dialog.isVisible())
                dialog.reject();
        });
        ASSERT_EQ(dialog.exec(), QDialog::Accepted);
        EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
        if (refusing) {
            EXPECT_GE(user.notices(refused, 1), 1);
            EXPECT_GE(user.shown(refused, 1), 1);
            EXPECT_EQ(user.shown(announced), 0);
            EXPECT_EQ(sqlite("select count(*) from LocalPriceCond"), "0");
        } else {
            ASSERT_TRUE(waitFor([&] { return heldLots("rb2405") == 0; }, kLimitMs));
            const int stored = sqlite("select count(*) from LocalPriceCond").toInt();
            EXPECT_GE(stored, 1);
            EXPECT_EQ(user.shown(announced, stored), stored);
            EXPECT_EQ(sim.received(QStringLiteral("ReqOrderInsert")).size(), stored);
        }
    }
    EXPECT_EQ(user.shown(announced), sqlite("select count(*) from LocalPriceCond").toInt());
    stopAccount();
}

/*
 * Drives two order entry widgets with simulated keys and clicks to check that a price typed
 * between two ticks reaches every place as the same rounded price. SetUp() turns kCases into
 * instruments, products and quotes and adds one account in normal status; context() then hands
 * these to each widget. Each test loops over the cases, types the price, leaves the box by
 * clicking the volume box, and buys. Replaced callbacks catch the question and the messages, so
 * the outcome is read from what they recorded.
 */
#include "form/trade/MiniInputWidget.h"
#include "form/trade/NormalInputWidget.h"

#include "NormalInputWidgetTestSupport.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/market/MarketCombinationManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"
#include "support/ClientInput.h"
#include "support/WaitFor.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A price typed off the tick, the tick and its decimals as the reference
// data gives them (the product's in single precision), and the price on
// the tick that the box, the buttons, the question and the order carry.
struct Case
{
    const char *typed;
    const char *instrument;
    double tick;
    int decimals;
    const char *onTick;
};

// Each price lies exactly halfway between two ticks, and the upper one is expected: 3386.3 / 0.2 =
// 16931.5, which goes to 16932 ticks, or 3386.4. Likewise 128.0025 / 0.005 = 25600.5 goes to 25601
// ticks, or 128.005. A tiny error in the tick is enough to tip such a price to the lower side.
const Case kCases[] = {
    {"3386.3", "IF2402", 0.2, 1, "3386.4"},
    {"3405.3", "IF2402", 0.2, 1, "3405.4"},
    {"479.73", "au2412", 0.02, 2, "479.74"},
    {"128.0025", "T2406", 0.005, 3, "128.005"},
};

// The standard entry and the compact widget, a price typed into each as a
// trader types it, then a click into the volume box and on the buy button.
class TypedPriceOnTickTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QList<InstrumentModel> listed;
        QList<ProductModel> productList;
        for (const Case &c : kCases) {
            InstrumentModel instrument;
            instrument.instrumentID = c.instrument;
            // The product is whatever stands before the first digit: "IF2402" gives "IF" and
            // "T2406" gives "T".
            instrument.productID = QString(c.instrument).left(QString(c.instrument).indexOf(QRegExp("[0-9]")));
            instrument.exchange = "CFFEX";
            instrument.productClass = "1";
            instrument.priceTick = c.tick;
            instrument.tickDecimals = quint8(c.decimals);
            instrument.volumeMultiple = 10;
            instrument.maxLimitOrderVolume = 100;
            listed << instrument;
            ProductModel product;
            product.productID = instrument.productID;
            product.name = product.productID;
            product.exchange = instrument.exchange;
            // Narrowing makes 0.2 about 0.200000003, and 3386.3 divided by that falls just short
            // of 16931.5, which would round down to 3386.2. The expected 3386.4 therefore fails if
            // this tick is used as it stands.
            product.tick = float(c.tick);
            product.tickDecimals = quint8(c.decimals);
            product.valid = true;
            productList << product;
            const float near = QString(c.typed).toFloat();
            // The quote surrounds the typed price by one tick on either side.
            InstrumentQuoteModel quote = testQuote(c.instrument, near - float(c.tick), near + float(c.tick), near);
            calls.quotes.insert(c.instrument, quote);
        }
        instruments.setInstruments(listed);
        products.setProducts(productList);
        AccountModel account;
        account.id = 1;
        account.accountName = "acc1";
        account.selected = true;
        traders.addAccount(account);
        // The account is added first; the status then names it by its id written as text.
        traders.slotLOCTraderStatusChanged("1", TraderStatus_Normal);
    }

    // The context carries pointers to the fixture's members, so a widget built from it must not
    // outlive the fixture. Both tests keep their widgets local to the loop.
    OrderEntryContext context()
    {
        return OrderEntryContext{&market,  &instruments, &products,      &combinations,
                                 &traders, &engine,      calls.regist(), calls.snapshot()};
    }

    MarketManager market{150};
    MarketInstrumentManager instruments;
    MarketProductManager products;
    MarketCombinationManager combinations;
    LOCTradeProcessManager engine;
    RiskSettingManager risk;
    // Declared after engine and risk because it takes their addresses; members are destroyed in
    // reverse order, so it also goes before them.
    TraderDataManager traders{&engine, &risk};
    RecordingMarketCalls calls;
};

TEST_F(TypedPriceOnTickTest, TheStandardEntryPutsTheTypedPriceOnTheTick)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(std::string(c.typed) + " on " + c.instrument);
        NormalInputWidget widget(nullptr, context());
        widget.setFocusPolicy(Qt::ClickFocus);
        // The market manager is never started here, so the widget is told directly that it is
        // ready.
        widget.slotQuoteManagetStatusChanged(MarketManager::MarketManagerStatus_Ready);
        widget.resize(420, 360);
        widget.show();
        QApplication::setActiveWindow(&widget);
        emit traders.tradeRatioChanged();
        QSignalSpy finished(&widget, &NormalInputWidget::quoteJobFinished);
        ASSERT_TRUE(widget.setCurrentInstrument(c.instrument, -1));
        // The spy is in place before the selection so that neither job is missed. Both have to
        // finish before typing starts, or a late result could change the entry in the middle of
        // the test.
        ASSERT_TRUE(waitFor([&] { return finished.count() == 2; }));
        QStringList messages;
        widget.showMessage = [&](QMessageBox::Icon, const QString &title, const QString &text) {
            messages << title + "|" + text;
        };
        QList<OrderRequestModel> confirmed;
        widget.confirmOrder = [&](const OrderRequestModel &request) -> std::optional<QList<AccountOrderItem>> {
            confirmed << request;
            // No account orders are handed back; the recorded request is all the test needs.
            return std::nullopt;
        };

        QWidget *priceBox = widget.findChild<QWidget *>("spnPriceInput");
        ASSERT_TRUE(ClientInput::typeInto(priceBox, c.typed));
        // The click takes the focus out of the price box, and the typed text has to be on the tick
        // from then on, before any order button is pressed.
        ASSERT_TRUE(ClientInput::clickCentre(widget.findChild<QWidget *>("spnVolumeInput")));
        EXPECT_EQ(priceBox->findChild<QLineEdit *>()->text(), c.onTick);
        EXPECT_EQ(widget.findChild<QLabel *>("lblBuyPrice")->text(), c.onTick);
        ASSERT_TRUE(ClientInput::clickCentre(widget.findChild<QWidget *>("frmBuyOuter")));
        EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
        ASSERT_EQ(confirmed.size(), 1);
        // Compared without tolerance: the price sent must be the very double that the text
        // "3386.4" reads as, not a product of ticks with a rounding remainder.
        EXPECT_EQ(OrderSubmissionPlanner::sentPrice(confirmed.front().price, confirmed.front().instrument),
                  QString(c.onTick).toDouble());
        EXPECT_EQ(priceBox->findChild<QLineEdit *>()->text(), c.onTick);
    }
}

TEST_F(TypedPriceOnTickTest, TheCompactWidgetPutsTheTypedPriceOnTheTick)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(std::string(c.typed) + " on " + c.instrument);
        MiniInputWidget widget(nullptr, context());
        QStringList asked;
        QStringList boxes;
        widget.askYesNo = [&](const QString &text) {
            asked << text;
            // Answering no ends the order at the question, whose text is what is examined.
            return false;
        };
        widget.showCritical = [&](const QString &title, const QString &text) { boxes << title + "|" + text; };
        bool found = false;
        // Instrument and quote are set as fields, so there is no quote job to wait for as in the
        // standard entry.
        widget.currentInstrument = instruments.getInstrument(c.instrument, &found);
        ASSERT_TRUE(found);
        widget.currentQuote = calls.quotes.value(c.instrument);
        widget.show();
        QApplication::setActiveWindow(&widget);

        ASSERT_TRUE(ClientInput::typeInto(widget.priceBox(), c.typed));
        ASSERT_TRUE(ClientInput::clickCentre(widget.volumeBox()));
        ASSERT_TRUE(ClientInput::clickCentre(widget.findChild<QPushButton *>("btnOrderBuy")));
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(' ').toStdString();
        ASSERT_EQ(asked.size(), 1);
        // The space after %1 closes the number, so 3386.40 or 3386.41 would not match 3386.4.
        EXPECT_TRUE(asked.front().contains(QStringLiteral("价格:%1 ").arg(c.onTick))) << asked.front().toStdString();
        EXPECT_EQ(widget.priceBox()->currentText(), c.onTick);
    }
}

} // namespace

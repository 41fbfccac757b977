#include "form/trade/ClickPriceInputForm.h"
#include "form/trade/MiniInputWidget.h"
#include "form/trade/NormalInputWidget.h"

#include "custom/orderview/ClickPriceOrderListMainView.h"
#include "custom/orderview/ClickPriceOrderListView.h"
#include "form/trade/LadderCell.h"
#include "form/trade/OrderEntryBrokerFixture.h"
#include "form/trade/VolumeInputPopup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <functional>

// Orders as the trader clicks them, checked at the simulated broker front:
// the standard entry's order panels, the ladder rows and the compact
// widget's buttons, driven with mouse events on the real widgets. The demo
// account holds 3 rebar long from yesterday.
class OrderClicksBrokerFrontTest : public OrderEntryBrokerFixture
{
protected:
    void SetUp() override
    {
        if (!startOnTickOfOne())
            return;
        calls.quotes.insert("rb2405", testQuote("rb2405", 3499, 3500, 3501));
    }

    void TearDown() override
    {
        window.reset();
        mini.reset();
        OrderEntryBrokerFixture::TearDown();
    }

    // The standard entry on rebar, fast ordering, the volume typed.
    void openEntry(int volume)
    {
        makeWidget();
        widget->showMessage = [this](QMessageBox::Icon, const QString &title, const QString &text) {
            messages << title + "|" + text;
        };
        widget->resize(420, 360);
        widget->findChild<QCheckBox *>("fastOrderCheckBox")->click();
        widget->findChild<QSpinBox *>("spnVolumeInput")->setValue(volume);
        QSignalSpy finished(widget.get(), &NormalInputWidget::quoteJobFinished);
        ASSERT_TRUE(widget->setCurrentInstrument("rb2405", -1));
        ASSERT_TRUE(waitFor([&] { return finished.count() == 2; }));
        QCoreApplication::processEvents();
    }

    // A click where the trader sees the panel's centre, taken by whatever
    // widget lies there.
    void clickAt(QWidget *top, const QPoint &at)
    {
        QWidget *target = top->childAt(at);
        if (!target)
            target = top;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(top, at));
    }

    void clickPanel(const char *name)
    {
        auto *panel = widget->findChild<QWidget *>(name);
        clickAt(widget.get(), panel->mapTo(widget.get(), panel->rect().center()));
    }

    // A click-price window on rebar, no confirmation, the volume typed.
    void openLadder(int volume)
    {
        window = std::make_unique<ClickPriceInputForm>(
            nullptr, OrderEntryContext{&market, &instruments, &products, &combinations, traderData.get(),
                                       manager.get(), calls.regist(), calls.snapshot()});
        window->showMessage = [this](QMessageBox::Icon, const QString &title, const QString &text) {
            messages << title + "|" + text;
        };
        window->resize(306, 863);
        window->show();
        window->slotQuoteManagetStatusChanged(MarketManager::MarketManagerStatus_Ready);
        window->findChild<QCheckBox *>("checkBox_quickOrder")->click();
        window->findChild<QSpinBox *>("spnVolumeInput")->setValue(volume);
        QSignalSpy finished(window.get(), &ClickPriceInputForm::quoteJobFinished);
        ASSERT_TRUE(window->setCurrentInstrument("rb2405"));
        ASSERT_TRUE(waitFor([&] { return finished.count() == 2; }));
        QCoreApplication::processEvents();
    }

    // A chart's compact panel on rebar, every box answered Yes, the volume
    // typed.
    void openCompactPanel(int volume)
    {
        mini = std::make_unique<MiniInputWidget>(
            nullptr, OrderEntryContext{&market, &instruments, &products, &combinations, traderData.get(),
                                       manager.get(), {}, {}});
        mini->askYesNo = [](const QString &) { return true; };
        mini->showCritical = [this](const QString &title, const QString &text) { messages << title + "|" + text; };
        bool found = false;
        mini->currentInstrument = instruments.getInstrument("rb2405", &found);
        ASSERT_TRUE(found);
        mini->currentQuote = calls.quotes.value("rb2405");
        mini->show();
        mini->volumeBox()->setValue(volume);
    }

    QPoint ladderCell(int rowType, bool buy) const { return ::ladderCell(*window, rowType, buy); }

    QList<QJsonObject> inserts() const
    {
        QList<QJsonObject> records;
        for (const QJsonObject &request : front.received("ReqOrderInsert"))
            records.append(request.value("record").toObject());
        return records;
    }

    // Waits for a sell, the last click of a test: any order an earlier click
    // sent has reached the front before it.
    bool sellArrived()
    {
        return waitFor([&] {
            for (const QJsonObject &record : inserts())
                if (record.value("Direction").toString() == "1")
                    return true;
            return false;
        }, 15000);
    }

    int buys() const
    {
        int count = 0;
        for (const QJsonObject &record : inserts())
            count += record.value("Direction").toString() == "0";
        return count;
    }

    std::unique_ptr<ClickPriceInputForm> window;
    std::unique_ptr<MiniInputWidget> mini;
    QStringList messages;
};

// A double click on a ladder row is one order: the press that opened it
// ordered, the second press of the double click orders nothing.
TEST_F(OrderClicksBrokerFrontTest, DoubleClickOnALadderRowSendsOneOrder)
{
    logInDemoAccount();
    openLadder(1);
    const QPoint bid = ladderCell(3, true);
    QTest::mousePress(window->ladder, Qt::LeftButton, {}, bid);
    QTest::mouseRelease(window->ladder, Qt::LeftButton, {}, bid);
    QTest::mouseDClick(window->ladder, Qt::LeftButton, {}, bid);
    QTest::mouseRelease(window->ladder, Qt::LeftButton, {}, bid);
    QTest::mouseClick(window->ladder, Qt::LeftButton, {}, ladderCell(4, false));
    ASSERT_TRUE(sellArrived()) << messages.join('|').toStdString();
    EXPECT_EQ(buys(), 1);
    const QJsonObject buy = inserts().first();
    EXPECT_EQ(buy.value("Direction").toString(), "0");
    EXPECT_DOUBLE_EQ(buy.value("LimitPrice").toDouble(), 3499);
    EXPECT_EQ(buy.value("VolumeTotalOriginal").toInt(), 1);
}

// Every path gives an account the same share of an entered volume: 50 at a
// ratio of 0.58 is 29 lots, not the 28 a bare truncation of 28.999.. gives
// (the compact panel takes at most 99).
TEST_F(OrderClicksBrokerFrontTest, RatioVolumeIsTheSameOnEveryPath)
{
    logInDemoAccount({0.58});
    struct Case
    {
        const char *path;
        std::function<void()> order;
    };
    const Case cases[] = {
        {"standard entry",
         [&] {
             openEntry(50);
             clickPanel("frmBuyOuter");
         }},
        {"ladder",
         [&] {
             openLadder(50);
             QTest::mouseClick(window->ladder, Qt::LeftButton, {}, ladderCell(3, true));
         }},
        {"compact panel",
         [&] {
             openCompactPanel(50);
             QTest::mouseClick(mini->findChild<QPushButton *>("btnOrderBuy"), Qt::LeftButton);
         }},
    };
    int sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        c.order();
        ++sent;
        ASSERT_TRUE(waitFor([&] { return inserts().size() == sent; }, 15000)) << messages.join('|').toStdString();
        EXPECT_EQ(inserts().last().value("VolumeTotalOriginal").toInt(), 29);
        widget.reset();
        window.reset();
        mini.reset();
    }
}

// A price typed on one instrument of the chart never goes out on the next:
// 3800 typed on rebar, the chart moved to soybean meal, "买" sends meal at
// its own ask, the box back on "对手价".
TEST_F(OrderClicksBrokerFrontTest, CompactPanelTakesTheNamedPriceAgainOnAnotherInstrument)
{
    logInDemoAccount();
    openCompactPanel(1);
    QApplication::setActiveWindow(mini.get());
    QLineEdit *editor = mini->priceBox()->lineEdit();
    QTest::mouseClick(editor, Qt::LeftButton);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "3800");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(mini->priceBox()->currentText(), "3800");

    bool found = false;
    mini->setCurrentInstrument(instruments.getInstrument("m2405", &found));
    ASSERT_TRUE(found);
    mini->setCurrentQuote(testQuote("m2405", 3129, 3131, 3130));
    EXPECT_EQ(mini->priceBox()->currentText(), "对手价");
    QTest::mouseClick(mini->findChild<QPushButton *>("btnOrderBuy"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return inserts().size() == 1; }, 15000)) << messages.join('|').toStdString();
    EXPECT_EQ(inserts().first().value("InstrumentID").toString(), "m2405");
    EXPECT_DOUBLE_EQ(inserts().first().value("LimitPrice").toDouble(), 3131);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// A side without a price (an empty ask at the upper limit) is refused with a
// message naming the instrument; the other side still orders.
TEST_F(OrderClicksBrokerFrontTest, NoOrderAtAnAbsentPrice)
{
    InstrumentQuoteModel limitUp = testQuote("rb2405", 3499, 3500, 3501);
    limitUp.askPrice1 = InstrumentQuoteModel::absentPrice;
    limitUp.askVolume1 = 0;
    calls.quotes.insert("rb2405", limitUp);
    logInDemoAccount();
    const QString refusal = "价格错误|合约rb2405没有有效的委托价格，无法下单";

    openEntry(1);
    clickPanel("frmBuyOuter");
    EXPECT_EQ(messages, QStringList{refusal});

    messages.clear();
    openCompactPanel(1);
    QTest::mouseClick(mini->findChild<QPushButton *>("btnOrderBuy"), Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{refusal});

    // The bid is there: the compact widget's sell goes out, and nothing
    // went before it.
    QTest::mouseClick(mini->findChild<QPushButton *>("btnOrderSell"), Qt::LeftButton);
    ASSERT_TRUE(sellArrived()) << messages.join('|').toStdString();
    EXPECT_EQ(inserts().size(), 1);
    EXPECT_DOUBLE_EQ(inserts().first().value("LimitPrice").toDouble(), 3499);
}

// The volume pad opens clear of the order panels and closes on a click
// elsewhere without changing the volume: the click meant for "买开" orders
// the typed volume.
TEST_F(OrderClicksBrokerFrontTest, VolumePadNeverTakesAClickMeantForTheOrderPanels)
{
    logInDemoAccount();
    openEntry(2);
    auto *box = widget->findChild<QSpinBox *>("spnVolumeInput");
    QWidget *editor = box->findChild<QLineEdit *>();
    QTest::mouseClick(editor, Qt::LeftButton);
    auto *pad = widget->findChild<VolumeInputPopup *>();
    ASSERT_TRUE(pad->isVisible());
    for (const char *name : {"frmBuyOuter", "frmSellOuter", "frmCloseOuter", "frmBackhandOuter"}) {
        auto *panel = widget->findChild<QWidget *>(name);
        EXPECT_FALSE(QRect(pad->pos(), pad->size()).intersects(QRect(panel->mapTo(widget.get(), QPoint()), panel->size())))
            << name;
    }
    clickPanel("frmBuyOuter");
    EXPECT_FALSE(pad->isVisible());
    EXPECT_EQ(box->value(), 2);
    ASSERT_TRUE(waitFor([&] { return inserts().size() == 1; }, 15000)) << messages.join('|').toStdString();
    EXPECT_EQ(inserts().first().value("VolumeTotalOriginal").toInt(), 2);
    EXPECT_EQ(inserts().first().value("Direction").toString(), "0");
}

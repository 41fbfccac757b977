#include "form/trade/NormalInputWidget.h"

#include "form/trade/OrderConfirmDialog.h"
#include "form/trade/OrderEntryBrokerFixture.h"
#include "support/ClientInput.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The standard entry on rebar with its price box on "对手价", the trader
// working it with the mouse and keys: a click into the box, a refused
// volume's message box, the confirmation. Whatever took the focus or the
// window's activation, the order the front gets is at the price the name
// stands for at the click (the ask for a buy), and the box still names it.
// The quotes differ on every side: bid, last and ask two ticks apart.
class NamedPriceBrokerFrontTest : public OrderEntryBrokerFixture, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        if (!startOnRebarDay(3988, 3992, 3990))
            return;
        ASSERT_NO_FATAL_FAILURE(openStandardOnRebar(fast()));
        priceBox = widget->findChild<QWidget *>("spnPriceInput");
        volumeBox = widget->findChild<QWidget *>("spnVolumeInput");
        ASSERT_EQ(priceText(), "对手价");
    }

    bool fast() const { return GetParam(); }

    QString priceText() const { return priceBox->findChild<QLineEdit *>()->text(); }

    // A new quote, as the market thread hands it over.
    void push(float bid, float ask, float last)
    {
        quote.bidPrice1 = bid;
        quote.askPrice1 = ask;
        quote.lastPrice = last;
        widget->onSimpleQuotePushed(quote);
        ASSERT_TRUE(waitFor([&] { return widget->lastQuote().askPrice1 == ask; }));
    }

    // The pointer over the target, then a click on it, as a trader does it.
    void click(QWidget *target)
    {
        const QPoint at = target->mapTo(widget.get(), target->rect().center());
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget.get(), &move);
        ClientInput::clickCentre(target);
    }

    // 买开, answering whatever comes while the click runs: the confirmation
    // with 确定, a message box with OK. A fast order brings nothing.
    void buy()
    {
        QTimer answer;
        answer.setInterval(20);
        QObject::connect(&answer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *confirm = qobject_cast<OrderConfirmDialog *>(modal)) {
                confirmed << confirm->findChild<QLabel *>("lblOrderDetail")->text();
                ClientInput::clickCentre(confirm->findChild<QPushButton *>("okButton"));
            } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                messages << box->windowTitle() + "|" + box->text();
                ClientInput::clickCentre(box->button(QMessageBox::Ok));
            }
        });
        answer.start();
        click(widget->findChild<QWidget *>("frmBuyOuter"));
    }

    QList<double> sentPrices() const
    {
        QList<double> prices;
        for (const QJsonObject &request : front.received("ReqOrderInsert"))
            prices << request.value("record").toObject().value("LimitPrice").toDouble();
        return prices;
    }

    // The front has the order of the count given; its price.
    double nthSent(int count)
    {
        EXPECT_TRUE(waitFor([&] { return sentPrices().size() >= count; }, 15000));
        const QList<double> prices = sentPrices();
        EXPECT_EQ(prices.size(), count);
        return prices.isEmpty() ? 0.0 : prices.last();
    }

    QWidget *priceBox = nullptr;
    QWidget *volumeBox = nullptr;
    QStringList confirmed;
    QStringList messages;
};

TEST_P(NamedPriceBrokerFrontTest, TheOrderGoesAtWhatTheNameStandsForAtTheClick)
{
    // Into the box and out of it again by the click on 买开: the ask.
    click(priceBox);
    ASSERT_NO_FATAL_FAILURE(buy());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
    EXPECT_EQ(nthSent(1), 3992);
    if (!fast()) {
        ASSERT_EQ(confirmed.size(), 1);
        EXPECT_TRUE(confirmed.front().contains("3992")) << confirmed.front().toStdString();
    }
    EXPECT_EQ(priceText(), "对手价");
    EXPECT_EQ(widget->priceType(), 1);

    // The market moves while the box has the focus: the ask of the click.
    click(priceBox);
    ASSERT_NO_FATAL_FAILURE(push(3994, 3998, 3996));
    ASSERT_NO_FATAL_FAILURE(buy());
    EXPECT_EQ(nthSent(2), 3998);
    EXPECT_EQ(priceText(), "对手价");

    // A refused volume: its message box takes the activation, the name
    // stays, and the next click sends at the ask of then.
    messages.clear();
    ASSERT_TRUE(ClientInput::typeInto(volumeBox, "0"));
    click(priceBox);
    ASSERT_NO_FATAL_FAILURE(buy());
    EXPECT_EQ(messages.join(' ').toStdString(), "手数错误|委托手数0必须大于0");
    EXPECT_EQ(priceText(), "对手价");
    messages.clear();
    ASSERT_NO_FATAL_FAILURE(push(4010, 4013, 4011));
    ASSERT_TRUE(ClientInput::typeInto(volumeBox, "1"));
    ASSERT_NO_FATAL_FAILURE(buy());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
    EXPECT_EQ(nthSent(3), 4013);
    EXPECT_EQ(priceText(), "对手价");
    EXPECT_EQ(confirmed.size(), fast() ? 0 : 3);
}

// Select-all in the box showing the name, a quote coming meanwhile, and the
// keys typed replace the name whole: the typed price goes.
TEST_P(NamedPriceBrokerFrontTest, SelectAllAndTypeReplaceTheName)
{
    click(priceBox);
    QLineEdit *editor = priceBox->findChild<QLineEdit *>();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(editor->selectedText(), "对手价");
    ASSERT_NO_FATAL_FAILURE(push(3989, 3993, 3991));
    EXPECT_EQ(editor->selectedText(), "对手价");
    QTest::keyClicks(editor, "3995");
    EXPECT_EQ(priceText(), "3995");
    EXPECT_EQ(widget->priceType(), 5);
    ASSERT_NO_FATAL_FAILURE(buy());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
    EXPECT_EQ(nthSent(1), 3995);
}

INSTANTIATE_TEST_SUITE_P(Entry, NamedPriceBrokerFrontTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Fast" : "Confirmed");
                         });

} // namespace

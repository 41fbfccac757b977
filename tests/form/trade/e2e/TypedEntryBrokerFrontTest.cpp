#include "form/trade/ClickPriceInputForm.h"
#include "form/trade/MiniInputWidget.h"
#include "form/trade/NormalInputWidget.h"

#include "custom/orderview/ClickPriceOrderListMainView.h"
#include "custom/orderview/ClickPriceOrderListView.h"
#include "form/trade/OrderConfirmDialog.h"
#include "form/trade/OrderEntryBrokerFixture.h"
#include "support/ClientInput.h"
#include "support/ModalDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// The entries a trader types an order into, with or without "快捷下单".
enum class Entry { Standard, Ladder, Compact };

struct Setting
{
    Entry entry;
    bool fast;
};

std::string settingName(const ::testing::TestParamInfo<Setting> &info)
{
    const char *names[] = {"Standard", "Ladder", "Compact"};
    return std::string(names[int(info.param.entry)]) + (info.param.fast ? "Fast" : "Confirmed");
}

// One thing a trader types and what must come of it at every button: the
// order at the front, or the message naming the field and nothing sent.
struct Case
{
    // The box typed into; the other box holds a price or volume that goes.
    bool priceBox;
    const char *keys;
    const char *refusal;
    double sentPrice;
    int sentVolume;
};

// Rebar's day at the front: tick 1, limits 3712 and 4270.
const Case kCases[] = {
    {false, "0", "手数错误|委托手数0必须大于0", 0, 0},
    {false, "-3", "手数错误|委托手数-3必须大于0", 0, 0},
    {false, "", "手数错误|委托手数为空，请输入委托手数", 0, 0},
    {false, "abc", "手数错误|委托手数abc不是有效的整数", 0, 0},
    {false, "1e20", "手数错误|委托手数1e20不是有效的整数", 0, 0},
    {true, "0", "价格错误|委托价格0必须大于0", 0, 0},
    {true, "-3", "价格错误|委托价格-3必须大于0", 0, 0},
    {true, "", "价格错误|委托价格为空，请输入委托价格", 0, 0},
    {true, "abc", "价格错误|委托价格abc不是有效的数字", 0, 0},
    {true, "1e20", "价格错误|委托价格1e20超出有效范围", 0, 0},
    {true, "99999999999999999999", "价格错误|委托价格99999999999999999999超出有效范围", 0, 0},
    {true, "5000", "价格错误|委托价格5000高于涨停价4270", 0, 0},
    {true, "3000", "价格错误|委托价格3000低于跌停价3712", 0, 0},
    // Off the tick: on the nearest one (rounded, not cut) everywhere.
    {true, "3990.9", nullptr, 3991, 1},
    {false, "2", nullptr, 3990, 2},
};

// A button that sends or confirms, and the side of its order.
struct Button
{
    QString name;
    std::function<void()> click;
    // Whether the button reads the volume box (全平 closes what is held).
    bool readsVolume = true;
};

// Keys typed into the standard entry, the compact widget and the click-price
// window, then a click into each other box and on each button that sends,
// as a trader does it: with the mouse, the focus moving. What reaches the
// simulated broker front is what the entry showed, or nothing reaches it
// and the message names the field. The demo account holds 3 rebar long from
// yesterday.
class TypedEntryBrokerFrontTest : public OrderEntryBrokerFixture, public ::testing::WithParamInterface<Setting>
{
protected:
    void SetUp() override { startOnRebarDay(3989, 3991, 3990); }

    void TearDown() override
    {
        window.reset();
        mini.reset();
        OrderEntryBrokerFixture::TearDown();
    }

    OrderEntryContext context()
    {
        return OrderEntryContext{&market,           &instruments,  &products,      &combinations,
                                 traderData.get(), manager.get(), calls.regist(), calls.snapshot()};
    }

    // The standard entry on rebar.
    void openStandard()
    {
        ASSERT_NO_FATAL_FAILURE(openStandardOnRebar(GetParam().fast));
        widget->openCondOrderDialog = [this](const OrderInputModel &order) { handedOff << order; };
        volumeBox = widget->findChild<QWidget *>("spnVolumeInput");
        priceBox = widget->findChild<QWidget *>("spnPriceInput");
        otherBoxes = {widget->findChild<QWidget *>("edtInstrumentID")};
        const auto panel = [this](const char *name) {
            return [this, name] { clickCentre(widget->findChild<QWidget *>(name)); };
        };
        buttons = {{"买开", panel("frmBuyOuter")},
                   {"卖开", panel("frmSellOuter")},
                   // The demo account holds only long: the panel sells to close.
                   {"平仓", panel("frmCloseOuter")},
                   {"条件单", [this] { clickCentre(widget->findChild<QPushButton *>("btnAddCond")); }}};
    }

    // A click-price window on rebar. Its ladder has no price box: a row
    // beyond the day's limits stands for a price typed beyond them.
    void openLadder()
    {
        window = std::make_unique<ClickPriceInputForm>(nullptr, context());
        window->resize(306, 863);
        window->show();
        window->slotQuoteManagetStatusChanged(MarketManager::MarketManagerStatus_Ready);
        if (GetParam().fast)
            ClientInput::clickCentre(window->findChild<QCheckBox *>("checkBox_quickOrder"));
        QSignalSpy finished(window.get(), &ClickPriceInputForm::quoteJobFinished);
        ASSERT_TRUE(window->setCurrentInstrument("rb2405"));
        ASSERT_TRUE(waitFor([&] { return finished.count() == 2; }));
        QApplication::setActiveWindow(window.get());
        volumeBox = window->findChild<QWidget *>("spnVolumeInput");
        otherBoxes = {window->findChild<QWidget *>("edtInstrumentID")};
        buttons = {{"买", [this] { clickLadder(3990, true); }}, {"卖", [this] { clickLadder(3990, false); }}};
    }

    // The compact widget of a chart on rebar; every order asks Yes or No.
    void openCompact()
    {
        mini = std::make_unique<MiniInputWidget>(nullptr, context());
        bool found = false;
        mini->currentInstrument = instruments.getInstrument("rb2405", &found);
        mini->currentQuote = quote;
        mini->show();
        QApplication::setActiveWindow(mini.get());
        volumeBox = mini->volumeBox();
        priceBox = mini->priceBox();
        const auto button = [this](const char *name) {
            return [this, name] { clickCentre(mini->findChild<QPushButton *>(name)); };
        };
        buttons = {{"买", button("btnOrderBuy")}, {"卖", button("btnOrderSell")}, {"全平", button("btnCloseAll"), false}};
    }

    void open()
    {
        switch (GetParam().entry) {
        case Entry::Standard:
            openStandard();
            break;
        case Entry::Ladder:
            openLadder();
            break;
        case Entry::Compact:
            openCompact();
            break;
        }
    }

    // A left click into the buy or sell cell of the ladder row at that price.
    void clickLadder(double price, bool buy)
    {
        const ClickPriceOrderListMainView *view = window->ladder->mainView;
        int index = -1;
        for (int i = 0; i < window->ladder->rows.size() && index < 0; ++i) {
            if (qFuzzyCompare(double(window->ladder->rows.at(i).price), price))
                index = i;
        }
        ASSERT_GE(index, view->firstVisibleRow) << price;
        ASSERT_LT(index, view->firstVisibleRow + view->visibleRowCount) << price;
        const int y = view->rowsRect.top() + (index - view->firstVisibleRow) * view->rowHeight + view->rowHeight / 2;
        QTest::mouseClick(window->ladder, Qt::LeftButton, {}, {buy ? view->area.left() + 5 : view->area.right() - 5, y});
    }

    // What the confirmation or the Yes/No box showed, answered as the trader
    // answers it; the refusal's message, closed with OK.
    void answerWhatComes()
    {
        onModal<QDialog>([this](QDialog *dialog) {
            if (auto *confirm = qobject_cast<OrderConfirmDialog *>(dialog)) {
                shown << confirm->findChild<QLabel *>("lblOrderDetail")->text();
                ClientInput::clickCentre(confirm->findChild<QPushButton *>("okButton"));
                return;
            }
            auto *box = qobject_cast<QMessageBox *>(dialog);
            ASSERT_NE(box, nullptr) << dialog->metaObject()->className();
            if (QAbstractButton *yes = box->button(QMessageBox::Yes)) {
                shown << box->text();
                ClientInput::clickCentre(yes);
                return;
            }
            messages << box->windowTitle() + "|" + box->text();
            ClientInput::clickCentre(box->button(QMessageBox::Ok));
        });
    }

    QList<QJsonObject> inserts() const
    {
        QList<QJsonObject> records;
        for (const QJsonObject &request : front.received("ReqOrderInsert"))
            records.append(request.value("record").toObject());
        return records;
    }

    // The pointer moved over the target, as a trader moves it before a
    // click: the standard entry hides its volume pad then.
    void movePointerTo(QWidget *target)
    {
        if (!widget || !target)
            return;
        const QPoint at = target->mapTo(widget.get(), target->rect().center());
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget.get(), &move);
    }

    void clickCentre(QWidget *target)
    {
        movePointerTo(target);
        ClientInput::clickCentre(target);
    }

    static QString boxText(QWidget *box)
    {
        if (auto *combo = qobject_cast<QComboBox *>(box))
            return combo->currentText();
        return box->findChild<QLineEdit *>()->text();
    }

    void typeInto(QWidget *box, const QString &keys)
    {
        movePointerTo(box);
        ASSERT_TRUE(ClientInput::typeInto(box, keys));
        ASSERT_EQ(boxText(box), keys);
    }

    // The button's click, answering what it brings up.
    void clickButton(const Button &button, bool expectModal)
    {
        const int before = messages.size() + shown.size();
        if (expectModal)
            answerWhatComes();
        button.click();
        if (expectModal) {
            ASSERT_TRUE(waitFor([&] { return messages.size() + shown.size() > before; }));
        }
    }

    std::unique_ptr<ClickPriceInputForm> window;
    std::unique_ptr<MiniInputWidget> mini;
    QWidget *volumeBox = nullptr;
    QWidget *priceBox = nullptr;
    QList<QWidget *> otherBoxes;
    QList<Button> buttons;
    QStringList messages;
    QStringList shown;
    QList<OrderInputModel> handedOff;
};

TEST_P(TypedEntryBrokerFrontTest, WhatIsTypedGoesAsShownOrIsRefusedNamingTheField)
{
    open();
    if (HasFatalFailure())
        return;
    const bool ladder = GetParam().entry == Entry::Ladder;
    const bool compact = GetParam().entry == Entry::Compact;
    int sent = 0;
    for (const Case &c : kCases) {
        if (c.priceBox && !priceBox)
            continue;
        for (const Button &button : buttons) {
            const bool conditional = button.name == "条件单";
            // A close sells at the sell price; a close-all reads no volume.
            if (!button.readsVolume && !c.priceBox)
                continue;
            SCOPED_TRACE(std::string(c.keys) + (c.priceBox ? " in the price box, " : " in the volume box, ")
                         + button.name.toStdString());
            messages.clear();
            shown.clear();
            handedOff.clear();
            QWidget *typed = c.priceBox ? priceBox : volumeBox;
            QWidget *other = c.priceBox ? volumeBox : priceBox;
            if (other)
                typeInto(other, c.priceBox ? QStringLiteral("1") : QStringLiteral("3990"));
            typeInto(typed, QString::fromUtf8(c.keys));
            for (QWidget *box : otherBoxes + QList<QWidget *>{other})
                clickCentre(box);
            const bool confirmed = !c.refusal && !conditional && (compact || !GetParam().fast);
            clickButton(button, c.refusal || confirmed);
            if (HasFatalFailure())
                return;
            if (c.refusal) {
                EXPECT_EQ(messages.join(' ').toStdString(), c.refusal);
                EXPECT_TRUE(handedOff.isEmpty());
                // What was typed stays typed, the message come and gone.
                EXPECT_EQ(boxText(typed).toStdString(), c.keys);
                continue;
            }
            EXPECT_TRUE(messages.isEmpty()) << messages.join(' ').toStdString();
            if (conditional) {
                ASSERT_EQ(handedOff.size(), 1);
                EXPECT_EQ(handedOff.front().volume, c.sentVolume);
                EXPECT_DOUBLE_EQ(handedOff.front().price, c.sentPrice);
                continue;
            }
            // A close-all closes the 3 long held; the ladder's rows are its
            // prices.
            const double price = ladder ? 3990 : c.sentPrice;
            const int volume = button.readsVolume ? c.sentVolume : 3;
            if (confirmed) {
                ASSERT_EQ(shown.size(), 1);
                EXPECT_TRUE(shown.front().contains(QString::number(price))) << shown.front().toStdString();
            }
            // Whatever was refused before this order reached the front
            // before it, had it been sent.
            ++sent;
            ASSERT_TRUE(waitFor([&] { return inserts().size() >= sent; }, 15000));
            EXPECT_EQ(inserts().size(), sent);
            const QJsonObject order = inserts().last();
            EXPECT_DOUBLE_EQ(order.value("LimitPrice").toDouble(), price);
            EXPECT_EQ(order.value("VolumeTotalOriginal").toInt(), volume);
            if (!ladder && c.priceBox) {
                EXPECT_EQ(boxText(priceBox).toStdString(), "3991") << "the box shows the price sent";
            }
        }
    }
}

using LadderBrokerFrontTest = TypedEntryBrokerFrontTest;

// The ladder's rows beyond the day's limits are prices no exchange takes:
// refused with the limit.
TEST_P(LadderBrokerFrontTest, RowsBeyondTheDayLimitsAreRefusedWithTheLimit)
{
    quote.upperLimitPrice = 3993;
    calls.quotes.insert("rb2405", quote);
    open();
    if (HasFatalFailure())
        return;
    typeInto(volumeBox, "1");
    clickCentre(otherBoxes.front());
    clickButton({"买", [this] { clickLadder(3994, true); }}, true);
    EXPECT_EQ(messages.join(' ').toStdString(), "价格错误|委托价格3994高于涨停价3993");
    // The row at the limit goes; nothing went before it.
    clickButton({"买", [this] { clickLadder(3993, true); }}, !GetParam().fast);
    ASSERT_TRUE(waitFor([&] { return !inserts().isEmpty(); }, 15000));
    EXPECT_EQ(inserts().size(), 1);
    EXPECT_DOUBLE_EQ(inserts().front().value("LimitPrice").toDouble(), 3993);
}

INSTANTIATE_TEST_SUITE_P(Ladder, LadderBrokerFrontTest,
                         ::testing::Values(Setting{Entry::Ladder, false}, Setting{Entry::Ladder, true}), settingName);

INSTANTIATE_TEST_SUITE_P(Entries, TypedEntryBrokerFrontTest,
                         ::testing::Values(Setting{Entry::Standard, false}, Setting{Entry::Standard, true},
                                           Setting{Entry::Ladder, false}, Setting{Entry::Ladder, true},
                                           Setting{Entry::Compact, false}),
                         settingName);

} // namespace

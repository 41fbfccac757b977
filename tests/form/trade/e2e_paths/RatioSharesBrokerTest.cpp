#include "OrderPathsBrokerFixture.h"

#include "form/trade/LadderCell.h"
#include "form/trade/OrderConfirmDialog.h"
#include "form/trade/panel/PanelFeed.h"
#include "localCondOrder/LocalCondOrderConfirmDialog.h"
#include "localCondOrder/LocalManualStopLossDialog.h"
#include "support/CaseName.h"
#include "support/ClientInput.h"
#include "support/ModalDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <functional>

namespace {

// Three accounts' ratios and the ratio switch; each round sends 2 lots down
// every order path and holds the front to each account's share.
struct Round
{
    const char *name;
    QList<double> ratios;
    bool ratioOrdering;
};

const Round kRounds[] = {
    {"ratios 1, 2, 0.4 on", {1, 2, 0.4}, true},
    {"ratios 1, 2, 0.4 off", {1, 2, 0.4}, false},
    {"ratios 0.5, 0.4, 2 on", {0.5, 0.4, 2}, true},
    {"ratios 0.5, 0.4, 2 off", {0.5, 0.4, 2}, false},
};

constexpr int kEntered = 2;


class RatioSharesBrokerTest : public OrderPathsBrokerFixture, public ::testing::WithParamInterface<Round>
{
protected:
    void SetUp() override
    {
        OrderPathsBrokerFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(startAccounts(GetParam().ratios, GetParam().ratioOrdering));
    }

    // Each account's lots of the entered volume by the round: "broker/user
    // lots" of those of a lot or more, and the names of the others.
    QStringList expectedShares(QStringList *zeroShare) const
    {
        QStringList out;
        for (const Account &a : accounts) {
            const int lots = GetParam().ratioOrdering ? int(kEntered * a.model.ratio) : kEntered;
            if (lots >= 1)
                out << QStringLiteral("%1/%2 %3").arg(a.brokerCode, a.user).arg(lots);
            else
                zeroShare->append(a.model.accountName);
        }
        out.sort();
        return out;
    }

    // The notice of the accounts of no lot, in the words of every path.
    static QString notice(const QStringList &names)
    {
        return QStringLiteral("提示|账户%1按比例计算的委托数量为0手，未下单").arg(names.join(QStringLiteral("、")));
    }

    // Runs one path and holds the front to each account's share of it.
    void expectShares(const char *path, const std::function<void()> &order)
    {
        SCOPED_TRACE(path);
        boxes.clear();
        QStringList zeroShare;
        const QStringList expected = expectedShares(&zeroShare);
        const int mark = inserts();
        order();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitFor([&] { return insertsSince(mark).size() >= expected.size(); }, kLimitMs))
            << insertsSince(mark).join(", ").toStdString() << " / " << boxes.join(", ").toStdString();
        EXPECT_EQ(insertsSince(mark), expected);
        // Named once where no confirmation listed them.
        EXPECT_EQ(boxes, zeroShare.isEmpty() || listedInConfirmation ? QStringList() : QStringList{notice(zeroShare)});
        listedInConfirmation = false;
    }

    // "买开" and the confirmation as the trader reads and accepts it: every
    // account of a lot ticked with its lots, every account of no lot listed
    // unticked with 0.
    void buyFromStandardEntry()
    {
        std::unique_ptr<NormalInputWidget> entry = openEntry(kEntered);
        QStringList rows;
        onModal<OrderConfirmDialog>([&rows](OrderConfirmDialog *dialog) {
            auto *table = dialog->findChild<QTableWidget *>("tableAccountConfirm");
            for (int row = 0; row < table->rowCount(); ++row) {
                const QWidget *volume = table->cellWidget(row, 2);
                const auto *box = qobject_cast<const QSpinBox *>(volume);
                rows << QStringLiteral("%1 %2 %3")
                            .arg(qobject_cast<QLabel *>(table->cellWidget(row, 1))->text(),
                                 box ? box->text() : qobject_cast<const QLabel *>(volume)->text(),
                                 table->item(row, 0)->checkState() == Qt::Checked ? "ticked" : "unticked");
            }
            ClientInput::clickCentre(dialog->findChild<QPushButton *>("okButton"));
        });
        ClientInput::clickCentre(entry->findChild<QWidget *>("frmBuyOuter"));
        QStringList expected;
        QStringList listed;
        for (const Account &a : accounts) {
            const int lots = GetParam().ratioOrdering ? int(kEntered * a.model.ratio) : kEntered;
            (lots >= 1 ? expected : listed) << QStringLiteral("%1 %2 %3").arg(a.model.accountName).arg(lots)
                                                   .arg(lots >= 1 ? "ticked" : "unticked");
        }
        EXPECT_EQ(rows, expected + listed);
        listedInConfirmation = true;
    }

    // "快捷下单" ticked: "买开" sends at once, no confirmation lists anyone.
    void buyFromStandardEntryFast()
    {
        std::unique_ptr<NormalInputWidget> entry = openEntry(kEntered);
        ClientInput::clickCentre(entry->findChild<QCheckBox *>("fastOrderCheckBox"));
        ClientInput::clickCentre(entry->findChild<QWidget *>("frmBuyOuter"));
    }

    void buyFromCompactPanel()
    {
        MiniInputWidget mini(nullptr, entryContext());
        mini.askYesNo = [](const QString &) { return true; };
        mini.showCritical = [this](const QString &title, const QString &text) { boxes << title + "|" + text; };
        mini.showWarning = mini.showCritical;
        bool found = false;
        mini.setCurrentInstrument(MarketInstrumentManager::instance()->getInstrument("rb2405", &found));
        ASSERT_TRUE(found);
        mini.setCurrentQuote(quote());
        mini.show();
        ClientInput::typeInto(mini.volumeBox(), QString::number(kEntered));
        ClientInput::clickCentre(mini.findChild<QPushButton *>("btnOrderBuy"));
    }

    void buyFromLadder()
    {
        ClickPriceInputForm window(nullptr, entryContext());
        window.showMessage = [this](QMessageBox::Icon, const QString &title, const QString &text) {
            boxes << title + QLatin1Char('|') + text;
        };
        window.resize(306, 863);
        window.show();
        window.slotQuoteManagetStatusChanged(MarketManager::MarketManagerStatus_Ready);
        ClientInput::clickCentre(window.findChild<QCheckBox *>("checkBox_quickOrder"));
        QSignalSpy finished(&window, &ClickPriceInputForm::quoteJobFinished);
        ASSERT_TRUE(window.setCurrentInstrument("rb2405"));
        ASSERT_TRUE(waitFor([&] { return finished.count() == 2; }, kLimitMs));
        ClientInput::typeInto(window.findChild<QSpinBox *>("spnVolumeInput"), QString::number(kEntered));
        QTest::mouseClick(window.ladder, Qt::LeftButton, {}, ladderCell(window, 3, true));
    }

    // "条件单" of the standard entry: the dialog made from the entry, its
    // condition set by the trader, "确认".
    void conditionalFromEntry(const std::function<void(LocalCondOrderConfirmDialog *)> &condition)
    {
        std::unique_ptr<NormalInputWidget> entry = openEntry(kEntered);
        entry->openCondOrderDialog = [this, &entry](const OrderInputModel &order) {
            LocalCondOrderConfirmDialog dialog(order, entry.get(), dialogServices());
            dialog.exec();
        };
        onModal<LocalCondOrderConfirmDialog>([&condition](LocalCondOrderConfirmDialog *dialog) {
            condition(dialog);
            ClientInput::clickCentre(dialog->findChild<QPushButton *>("okPtn"));
        });
        ClientInput::clickCentre(entry->findChild<QPushButton *>("btnAddCond"));
    }

    // "定时拆单" chosen in the strategy strip: each account's strategy sends
    // its whole share as one order at the counter price.
    void buyThroughStrategy()
    {
        std::unique_ptr<NormalInputWidget> entry = openEntry(kEntered);
        LocalStrategyWidget chooser;
        chooser.strategyModel.strategyType = QStringLiteral("定时拆单");
        chooser.strategyModel.param = QStringLiteral("1;10;对;0;追;50");
        chooser.show();
        ClientInput::clickCentre(chooser.findChild<QCheckBox *>("checkBox"));
        ASSERT_TRUE(chooser.isStrategyChecked());
        entry->setStrategyWidget(&chooser);
        entry->dispatchTargets.strategies = strategies.get();
        onModal<OrderConfirmDialog>([](OrderConfirmDialog *dialog) {
            ClientInput::clickCentre(dialog->findChild<QPushButton *>("okButton"));
        });
        ClientInput::clickCentre(entry->findChild<QWidget *>("frmBuyOuter"));
        listedInConfirmation = true;
        ASSERT_TRUE(waitFor([&] { return strategies->heldQuoteIds() == QStringList{"rb2405"}; }, kLimitMs));
        strategies->onSimpleQuotePushed(quote());
    }

    // A stop on the first account's long rebar: one lot, at a stop price the
    // next quote meets.
    void stopOfOneLot()
    {
        LOCInvestorPositionModel held;
        for (const LOCInvestorPositionModel &p : view().positions) {
            if (p.instrumentId == QLatin1String("rb2405") && p.direction == LOCTradeDirectionType_Buy
                && p.yesterdayVolume > 0)
                held = p;
        }
        ASSERT_FALSE(held.instrumentId.isEmpty());
        LocalManualStopLossDialog stop(held, nullptr, dialogServices());
        stop.show();
        ClientInput::typeInto(stop.findChild<QSpinBox *>("spinBox"), QStringLiteral("1"));
        stop.findChild<QCheckBox *>("checkBox_2")->setChecked(false);
        ClientInput::typeInto(stop.findChild<QDoubleSpinBox *>("doubleSpinBox_4"),
                              QString::number(quote().upperLimitPrice));
        ClientInput::clickCentre(stop.findChild<QPushButton *>("pushButton_3"));
        EXPECT_EQ(stop.result(), QDialog::Accepted) << boxes.join(", ").toStdString();
    }

    // "一键清仓" of the position panel, confirmed.
    void clearAll()
    {
        TradePanelServices services;
        services.traderData = traders.get();
        services.engine = manager.get();
        MarketManager *quotes = market.get();
        services.quote = [quotes](const QString &id) { return quotes->getInstrumentQuoteSnapshot(id); };
        services.addLog = [](int, const QString &) {};
        services.ask = [](QWidget *, const QString &, const QString &) { return true; };
        services.grids = [] { return QList<GridCondModel>(); };
        PositionPanelWidget panel(nullptr, services);
        panel.resize(900, 400);
        panel.show();
        PanelFeed feed(&panel, QStringLiteral("rb2405"));
        traders->addSingleAccountListener(&feed);
        int rows = 0;
        for (const Account &a : accounts)
            rows += frontHeld(a, "2") > 0;
        ASSERT_TRUE(waitFor([&] { return panel.rows().size() == rows; }, kLimitMs));
        ClientInput::clickCentre(panel.findChild<QPushButton *>("btnClearStorage"));
        ASSERT_TRUE(waitFor([&] { return !panel.actionRunning(); }, kLimitMs));
        traders->removeSingleAccountListener(&feed);
    }

    bool listedInConfirmation = false;
};

// Every path gives every account its share of the entered volume at the
// ratio the entry hands on, 1 with ratio ordering off; an account whose
// share is 0 lots is never sent one and is named (the confirmation lists it,
// the other paths say so). A stop closes the lots typed and the clear-all
// every lot held, whatever the ratios.
TEST_P(RatioSharesBrokerTest, EveryPathSendsEachAccountItsShare)
{
    expectShares("standard entry", [&] { buyFromStandardEntry(); });
    expectShares("standard entry, fast ordering", [&] { buyFromStandardEntryFast(); });
    expectShares("compact panel", [&] { buyFromCompactPanel(); });
    expectShares("ladder", [&] { buyFromLadder(); });
    expectShares("price conditional", [&] {
        conditionalFromEntry([](LocalCondOrderConfirmDialog *dialog) {
            dialog->findChild<QComboBox *>("condOrderCompareCbx")->setCurrentIndex(0);
            ClientInput::typeInto(dialog->findChild<QDoubleSpinBox *>("doubleSpinBox"), QStringLiteral("1"));
        });
    });
    expectShares("time conditional", [&] {
        conditionalFromEntry([](LocalCondOrderConfirmDialog *dialog) {
            ClientInput::clickCentre(dialog->findChild<QRadioButton *>("timeCondRadiobtn"));
        });
        checkTimeOrders();
    });
    expectShares("strategy", [&] { buyThroughStrategy(); });

    // A stop and the clear-all take no share: the typed lot, every lot held.
    // The stop's lot is sold before the price moves on: its sell goes at the
    // quote the client holds, which the front's walking price may have left
    // below, so the front's price goes to the upper limit, where it trades;
    // a sell still resting when the price falls to the lower limit would
    // rest there for good.
    const auto filledSells = [&] {
        int filled = 0;
        for (const QJsonValue &value : frontBooks(accounts.at(0)).value(QStringLiteral("orders")).toArray()) {
            const QJsonObject order = value.toObject();
            filled += order.value(QStringLiteral("Direction")).toString() == QLatin1String("1")
                      && order.value(QStringLiteral("OrderStatus")).toString() == QLatin1String("0");
        }
        return filled;
    };
    const int soldBefore = filledSells();
    int mark = inserts();
    stopOfOneLot();
    ASSERT_TRUE(waitFor([&] { return insertsSince(mark).size() == 1; }, kLimitMs));
    EXPECT_EQ(insertsSince(mark), QStringList{"9999/880001 1"});
    const InstrumentQuoteModel day = quote();
    ASSERT_TRUE(sim.brokerControl(QStringLiteral("set-price rb2405 %1").arg(day.upperLimitPrice)).startsWith("OK"));
    ASSERT_TRUE(waitFor([&] { return filledSells() == soldBefore + 1 && clientCaughtUp(accounts.at(0)); }, kLimitMs))
        << filledSells() - soldBefore << " sold, held " << frontHeld(accounts.at(0), "2") << ", shown "
        << heldLots("rb2405");

    // Every buy still resting fills at the lower limit, so the lots held are
    // the lots to clear; the clear's sells then fill at the upper limit. The
    // clear closes what the client's books hold, so it waits until the client
    // has heard every fill.
    ASSERT_TRUE(sim.brokerControl(QStringLiteral("set-price rb2405 %1").arg(day.lowerLimitPrice)).startsWith("OK"));
    ASSERT_TRUE(waitFor([&] {
        for (const Account &a : accounts) {
            if (frontWorking(a) != 0 || !clientCaughtUp(a))
                return false;
        }
        return true;
    }, kLimitMs));
    ASSERT_TRUE(sim.brokerControl(QStringLiteral("set-price rb2405 %1").arg(day.upperLimitPrice)).startsWith("OK"));
    QStringList held;
    for (const Account &a : accounts) {
        if (const int lots = frontHeld(a, "2"))
            held << QStringLiteral("%1/%2 %3").arg(a.brokerCode, a.user).arg(lots);
    }
    mark = inserts();
    clearAll();
    ASSERT_TRUE(waitFor([&] {
        for (const Account &a : accounts) {
            if (frontHeld(a, "2") != 0)
                return false;
        }
        return true;
    }, kLimitMs)) << insertsSince(mark).join(", ").toStdString();
    QMap<QString, int> closed;
    for (const QString &insert : insertsSince(mark))
        closed[insert.section(' ', 0, 0)] += insert.section(' ', 1).toInt();
    QStringList cleared;
    for (auto it = closed.cbegin(); it != closed.cend(); ++it)
        cleared << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    held.sort();
    EXPECT_EQ(cleared, held);

    // No path ever sent an order of no lot.
    EXPECT_TRUE(insertsSince(0).filter(QRegularExpression(" -?0$")).isEmpty()) << insertsSince(0).join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rounds, RatioSharesBrokerTest, ::testing::ValuesIn(kRounds),
                         [](const ::testing::TestParamInfo<Round> &info) { return caseName(info.param.name); });

} // namespace

#include "ChartPeriodSwitchStep.h"
#include "ClientRunFixture.h"
#include "ClientRunTypedEntry.h"
#include "MultiAccountSteps.h"
#include "ScreenSteps.h"

#include "form/MainForm.h"
#include "form/NavigationForm.h"
#include "form/RepaintPacer.h"
#include "form/Workspaces.h"
#include "form/market/MarketDockForm.h"
#include "form/market/QuoteDisplay/QdDisplayManagerWidget.h"
#include "form/market/QuoteForm.h"
#include "form/market/QuoteTableView.h"
#include "form/market/StackedWidgetShowType.h"
#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdBarWidgetControl.h"
#include "quotedisplay/QdQuoteDisplayWidget.h"
#include "form/trade/FrameEx.h"
#include "form/trade/NormalInputWidget.h"
#include "form/trade/OrderConfirmDialog.h"
#include "form/trade/panel/BrokerSelectDialog.h"
#include "form/trade/panel/InputOrderForm.h"
#include "form/trade/panel/SettlementInfoConfirmDialog.h"
#include "form/trade/panel/UserLoginDialog.h"
#include "localCondOrder/LocalCondOrderConfirmDialog.h"
#include "manager/market/MarketManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/TradingLoginState.h"
#include "support/ClientInput.h"
#include "support/LogCapture.h"
#include "support/ModalDialog.h"
#include "support/SimulatedClientConfig.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString &kBrokerName = SimulatedClientConfig::brokerName;

void clickCentre(QWidget *widget)
{
    ASSERT_TRUE(ClientInput::clickCentre(widget));
}

void clickTab(QTabWidget *tabs, const QString &caption)
{
    ASSERT_TRUE(ClientInput::clickTab(tabs, caption)) << caption.toStdString();
}

void typeInto(QWidget *box, const QString &text)
{
    ASSERT_TRUE(ClientInput::typeInto(box, text));
}

// The client as a trader uses it (ClientRunFixture): a single-account
// login, orders, the screens, then a multi-account login. With
// VK_CLIENT_RUN_SCREENSHOTS naming a folder, the screen with the main window
// and the trading window, floating and docked, is saved there at the main
// window's default size and at 1920x1080.
class ClientRunTest : public ClientRunFixture
{
protected:
    void script(MainForm &form) override
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        logIn(form);
        if (HasFatalFailure())
            return;
        NormalInputWidget *entry = form.inputOrderForm()->normalInput();
        fireCondOrder(form, entry);
        if (HasFatalFailure())
            return;
        enterRefusedCondOrder(form, entry);
        if (HasFatalFailure())
            return;
        buyOpen(entry, 2);
        if (HasFatalFailure())
            return;
        chooseInstrument(entry, QStringLiteral("rb2405"));
        ClientRunTypedEntry::typeThenClick(entry, [this] { return orderInserts(); }, lastOrderClick);
        if (HasFatalFailure())
            return;
        cancelRestingOrder(form, entry);
        if (HasFatalFailure())
            return;
        ScreenSteps screens(form, sim);
        screens.refusedOrdersShowTheirReasons(entry);
        if (HasFatalFailure())
            return;
        reopenClearOfTheChart(form);
        if (HasFatalFailure())
            return;
        screens.windowsFitTheScreen();
        if (HasFatalFailure())
            return;
        takeScreenshots(form);
        shootChartAfterPeriodSwitch(form);
        logOutQuietly(form);
        if (HasFatalFailure())
            return;
        showMultiAccountScreens(form);
    }

    // "下单板" while nobody is logged in asks for the account first. A key
    // the main window gets on the way goes no further than its debug print.
    void logIn(MainForm &form)
    {
        QTest::keyClick(&form, Qt::Key_Shift);
        onModal<BrokerSelectDialog>([](BrokerSelectDialog *dialog) { chooseBroker(dialog); },
                                    QDeadlineTimer(kLimitMs));
        onModal<SettlementInfoConfirmDialog>(
            [](SettlementInfoConfirmDialog *statement) {
                const QString folder = qEnvironmentVariable("VK_CLIENT_RUN_SCREENSHOTS");
                if (!folder.isEmpty() && QDir().mkpath(folder))
                    statement->grab().save(QDir(folder).filePath(QStringLiteral("settlement-statement.png")));
                clickCentre(statement->findChild<QPushButton *>(QStringLiteral("BtnAccept")));
            },
            QDeadlineTimer(kLimitMs));
        onModal<UserLoginDialog>(
            [](UserLoginDialog *dialog) {
                // It opens on the page of the last login, which may have
                // been a multi-account one.
                ASSERT_TRUE(ClientInput::clickTab(dialog->findChild<QTabWidget *>(QStringLiteral("tabWidget")),
                                                  QStringLiteral("单账户登录")));
                clickCentre(dialog->findChild<QPushButton *>(QStringLiteral("brokerButton")));
                typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("userName")), QStringLiteral("880001"));
                typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("Password")), QStringLiteral("sim123456"));
                clickCentre(dialog->findChild<QPushButton *>(QStringLiteral("BtnSingleAccountLogin")));
            },
            QDeadlineTimer(kLimitMs));
        clickCentre(form.findChild<QPushButton *>(QStringLiteral("btnInput")));
        ASSERT_EQ(TradingLoginState::loginType(), TradingLoginState::LoginType_SingleAccount);
        ASSERT_TRUE(waitFor([&] { return form.inputOrderForm()->isVisible(); }, kLimitMs));
        // Floating, it first opens beside the main window, not over its
        // quote list and status bar.
        EXPECT_FALSE(form.inputOrderForm()->frameGeometry().intersects(form.frameGeometry()));
        ClientRunTypedEntry::screenshot(QStringLiteral("client-first-floating.png"));
        const int confirmations = sim.received(QStringLiteral("ReqSettlementInfoConfirm")).size();
        EXPECT_EQ(confirmations, 1);
    }

    static void chooseBroker(BrokerSelectDialog *dialog)
    {
        MultiAccountSteps::chooseBroker(dialog, kBrokerName);
    }

    // The conditional-order list's price-condition rows.
    static QTableWidget *priceCondRows(MainForm &form)
    {
        clickTab(form.inputOrderForm()->tradeInfoTabs(), QStringLiteral("条件/策略"));
        auto *list = form.inputOrderForm()->findChild<QWidget *>(QStringLiteral("widgetCondOrderPanel"));
        if (!list)
            return nullptr;
        QTabWidget *kinds = nullptr;
        for (QTabWidget *tabs : list->findChildren<QTabWidget *>()) {
            for (int i = 0; i < tabs->count(); ++i)
                kinds = tabs->tabText(i) == QStringLiteral("价格条件单") ? tabs : kinds;
        }
        clickTab(kinds, QStringLiteral("价格条件单"));
        return list->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    }

    // "条件单" with the price condition the dialog offers first ("最新价",
    // ">=") at the typed price.
    void enterPriceCondOrder(NormalInputWidget *entry, const QString &compare, const QString &price)
    {
        onModal<LocalCondOrderConfirmDialog>(
            [compare, price](LocalCondOrderConfirmDialog *dialog) {
                auto *choice = dialog->findChild<QComboBox *>(QStringLiteral("condOrderCompareCbx"));
                if (choice->currentText() != compare)
                    QTest::keyClick(choice, Qt::Key_Down);
                EXPECT_EQ(choice->currentText(), compare);
                typeInto(dialog->findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox")), price);
                clickCentre(dialog->findChild<QPushButton *>(QStringLiteral("okPtn")));
                if (dialog->isVisible()) {
                    ADD_FAILURE() << "the conditional order was not taken";
                    dialog->reject();
                }
            },
            QDeadlineTimer(kLimitMs));
        clickCentre(entry->findChild<QPushButton *>(QStringLiteral("btnAddCond")));
    }

    // "最新价 >= 1" on rebar fires at the next quote and its order reaches the
    // front: the market told the client at login that rebar trades, as it
    // tells every product, and no status is pushed by hand.
    void fireCondOrder(MainForm &form, NormalInputWidget *entry)
    {
        chooseInstrument(entry, QStringLiteral("rb2405"));
        ASSERT_TRUE(MarketProductManager::instance()->isProductTrading("rb"));
        enterPriceCondOrder(entry, QStringLiteral(">="), QStringLiteral("1"));
        ASSERT_TRUE(waitFor([&] { return !orderInserts().isEmpty(); }, kLimitMs));
        const QJsonObject order = orderInserts().first();
        EXPECT_EQ(order.value("InstrumentID").toString(), QStringLiteral("rb2405"));
        EXPECT_EQ(order.value("Direction").toString(), QStringLiteral("0"));
        EXPECT_EQ(order.value("VolumeTotalOriginal").toInt(), 1);
        QTableWidget *rows = priceCondRows(form);
        ASSERT_NE(rows, nullptr);
        EXPECT_TRUE(waitFor(
            [rows] { return rows->rowCount() == 1 && rows->item(0, 0)->text() == QStringLiteral("已触发"); }, kLimitMs))
            << (rows->rowCount() ? rows->item(0, 0)->text().toStdString() : std::string());
    }

    // A price condition met by every quote of rebar, entered while rebar is
    // not trading: the engine holds it back and its row says why.
    void enterRefusedCondOrder(MainForm &form, NormalInputWidget *entry)
    {
        chooseInstrument(entry, QStringLiteral("rb2405"));
        ASSERT_TRUE(sim.controlCommand(QStringLiteral("market_control"), QStringLiteral("trade-status rb 10"))
                        .startsWith(QLatin1String("OK")));
        ASSERT_TRUE(waitFor([] { return !MarketProductManager::instance()->isProductTrading("rb"); }, kLimitMs));
        const int sent = orderInserts().size();

        enterPriceCondOrder(entry, QStringLiteral("<="), QStringLiteral("99999"));
        QTableWidget *rows = priceCondRows(form);
        ASSERT_NE(rows, nullptr);
        const QString reason = QStringLiteral("品种 rb 尚未开始交易");
        // The new order's row, after the fired one.
        const auto memo = [rows] {
            return rows->rowCount() == 2 && rows->item(1, 10) ? rows->item(1, 10)->text() : QString();
        };
        ASSERT_TRUE(waitFor([&] { return rows->isVisible() && memo().contains(reason); }, kLimitMs))
            << memo().toStdString();
        EXPECT_EQ(rows->item(1, 0)->text(), QStringLiteral("正常"));
        EXPECT_TRUE(rows->item(1, 10)->toolTip().contains(reason));
        EXPECT_EQ(orderInserts().size(), sent);
    }

    // Soybean meal: the typed volume, "买开" and the confirmation are
    // one order of that volume at the front.
    void buyOpen(NormalInputWidget *entry, int volume)
    {
        chooseInstrument(entry, QStringLiteral("m2405"));
        auto *volumeBox = entry->findChild<QSpinBox *>(QStringLiteral("spnVolumeInput"));
        typeInto(volumeBox, QString::number(volume));
        ASSERT_EQ(volumeBox->value(), volume);

        onModal<OrderConfirmDialog>(
            [](OrderConfirmDialog *dialog) { clickCentre(dialog->findChild<QPushButton *>(QStringLiteral("okButton"))); },
            QDeadlineTimer(kLimitMs));
        const int sent = orderInserts().size();
        clickCentre(entry->findChild<FrameEx *>(QStringLiteral("frmBuyOuter")));
        lastOrderClick.start();
        ASSERT_TRUE(waitFor([&] { return orderInserts().size() > sent; }, kLimitMs));
        const QJsonObject order = orderInserts().last();
        EXPECT_EQ(order.value("InstrumentID").toString(), QStringLiteral("m2405"));
        EXPECT_EQ(order.value("Direction").toString(), QStringLiteral("0"));
        EXPECT_EQ(order.value("CombOffsetFlag").toString(), QStringLiteral("0"));
        EXPECT_EQ(order.value("VolumeTotalOriginal").toInt(), volume);
    }

    // Rebar bought at its lower limit rests at the front; a double click on
    // its row in "委托" cancels it there, and the row then reads "已撤单".
    void cancelRestingOrder(MainForm &form, NormalInputWidget *entry)
    {
        ClientRunTypedEntry::typeBoth(entry, QStringLiteral("1"), QStringLiteral("3712"));
        if (HasFatalFailure())
            return;
        const int sent = orderInserts().size();
        ClientRunTypedEntry::confirmedBuy(entry, QStringLiteral("client-entry-resting.png"), lastOrderClick);
        ASSERT_TRUE(waitFor([&] { return orderInserts().size() > sent; }, kLimitMs));
        EXPECT_EQ(orderInserts().last().value("LimitPrice").toDouble(), 3712.0);
        clickTab(form.inputOrderForm()->tradeInfoTabs(), QStringLiteral("委托"));
        QTableWidget *rows =
            form.inputOrderForm()->orderPanel()->findChild<QTableWidget *>(QStringLiteral("dataTable"));
        const auto stateOfResting = [rows](int *at = nullptr) {
            for (int row = 0; row < rows->rowCount(); ++row) {
                if (rows->item(row, 6) && rows->item(row, 6)->text() == QStringLiteral("3712") && rows->item(row, 3)) {
                    if (at)
                        *at = row;
                    return rows->item(row, 3)->text();
                }
            }
            return QString();
        };
        ASSERT_TRUE(waitFor([&] { return stateOfResting() == QStringLiteral("未成交"); }, kLimitMs))
            << stateOfResting().toStdString();
        int row = -1;
        stateOfResting(&row);
        rows->scrollToItem(rows->item(row, 2));
        const QPoint cell = rows->visualItemRect(rows->item(row, 2)).center();
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, cell);
        ASSERT_TRUE(waitFor([&] { return stateOfResting() == QStringLiteral("已撤单"); }, kLimitMs))
            << stateOfResting().toStdString();
        const QList<QJsonObject> cancels = sim.received(QStringLiteral("ReqOrderAction"));
        ASSERT_EQ(cancels.size(), 1);
    }

    // The workspace split into the quote table and a chart of the first of
    // its instruments, as a trader sets it up with the navigation buttons.
    static void openChartBesideQuotes(MainForm &form)
    {
        const auto navigations = [&form] {
            QList<NavigationForm *> visible;
            for (NavigationForm *navigation : form.findChildren<NavigationForm *>()) {
                if (navigation->isVisible())
                    visible.append(navigation);
            }
            std::sort(visible.begin(), visible.end(), [](QWidget *a, QWidget *b) {
                return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
            });
            return visible;
        };
        const auto button = [](NavigationForm *navigation, const QString &caption) {
            for (QPushButton *candidate : navigation->findChildren<QPushButton *>()) {
                if (candidate->text() == caption)
                    return candidate;
            }
            return static_cast<QPushButton *>(nullptr);
        };
        ASSERT_EQ(navigations().size(), 1);
        clickCentre(button(navigations().first(), QStringLiteral("左右分屏")));
        ASSERT_TRUE(waitFor([&] { return navigations().size() == 2; }, kLimitMs));
        clickCentre(button(navigations().first(), QStringLiteral("切换期货报价")));
        ASSERT_TRUE(waitFor([&] { return navigations().size() == 1; }, kLimitMs));
        clickCentre(button(navigations().first(), QStringLiteral("切换期货报价")));
        ASSERT_TRUE(waitFor([&] { return navigations().isEmpty(); }, kLimitMs));
        QuoteTableView *right = nullptr;
        const auto rightTable = [&] {
            right = nullptr;
            int tables = 0;
            for (QuoteTableView *table : form.findChildren<QuoteTableView *>()) {
                if (!table->isVisible())
                    continue;
                ++tables;
                if (!right || table->mapToGlobal(QPoint()).x() > right->mapToGlobal(QPoint()).x())
                    right = table;
            }
            return tables == 2;
        };
        ASSERT_TRUE(waitFor(rightTable, kLimitMs));
        ASSERT_TRUE(waitFor([&] { return static_cast<QAbstractItemView *>(right)->model()->rowCount() > 0; }, kLimitMs));
        QAbstractItemModel *rows = static_cast<QAbstractItemView *>(right)->model();
        ASSERT_TRUE(waitFor([&] { return !rows->index(0, 1).data().toString().isEmpty(); }, kLimitMs));
        const QString instrument = rows->index(0, 1).data().toString();
        const QRect row = right->visualRect(rows->index(0, 2));
        QTest::mouseClick(right->viewport(), Qt::LeftButton, {}, row.center());
        // The table names its choice to the workspace a moment later.
        ASSERT_TRUE(waitFor([&] {
            for (const DockEntry &entry : form.workspaces()->workspaceMap.first()->dockEntries) {
                if (entry.InstrumentID == instrument)
                    return true;
            }
            return false;
        }, kLimitMs));
        QTest::mouseDClick(right->viewport(), Qt::LeftButton, {}, row.center());
        ASSERT_TRUE(waitFor([&] { return !chartsOf(form).isNull(); }, kLimitMs));
    }

    static QRect chartsOf(MainForm &form)
    {
        QRect charts;
        for (QdDisplayManagerWidget *chart : form.findChildren<QdDisplayManagerWidget *>()) {
            if (chart->isVisible())
                charts |= QRect(chart->mapToGlobal(QPoint()), chart->size());
        }
        return charts;
    }

    // The main window grown over the whole screen, a chart in its
    // workspace: the trading window, hidden and shown again, reopens clear
    // of the chart and within the screen instead of where it stood.
    void reopenClearOfTheChart(MainForm &form)
    {
        InputOrderForm *trading = form.inputOrderForm();
        clickCentre(trading->findChild<QPushButton *>(QStringLiteral("btnHide")));
        ASSERT_TRUE(waitFor([&] { return !trading->isVisible(); }, kLimitMs));
        const QRect screen = form.screen()->availableGeometry();
        form.move(screen.topLeft());
        form.resize(screen.size());
        ASSERT_TRUE(waitFor([&] { return form.geometry() == screen; }, kLimitMs));
        openChartBesideQuotes(form);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(trading->geometry().intersects(chartsOf(form)));
        clickCentre(form.findChild<QPushButton *>(QStringLiteral("btnInput")));
        ASSERT_TRUE(waitFor([&] { return trading->isVisible(); }, kLimitMs));
        EXPECT_FALSE(trading->frameGeometry().intersects(chartsOf(form)));
        EXPECT_TRUE(screen.contains(trading->frameGeometry()));
    }

    // "退出交易", confirmed; then, while quotes keep coming, no error line
    // comes twice.
    void logOutQuietly(MainForm &form)
    {
        onModal<QMessageBox>(
            [](QMessageBox *box) {
                for (QAbstractButton *button : box->buttons()) {
                    if (box->buttonRole(button) == QMessageBox::AcceptRole)
                        clickCentre(button);
                }
            },
            QDeadlineTimer(kLimitMs));
        clickCentre(form.inputOrderForm()->findChild<QPushButton *>(QStringLiteral("btnConfigMenu")));
        ASSERT_TRUE(waitFor([] { return TradingLoginState::loginType() == TradingLoginState::LoginType_None; },
                            kLimitMs));

        LogCapture log;
        // Ten quotes of the instrument the order entry still shows.
        QSet<QString> quotes;
        ASSERT_TRUE(waitFor([&] {
            const InstrumentQuoteModel quote = MarketManager::instance()->getInstrumentQuoteSnapshot("m2405");
            quotes.insert(QStringLiteral("%1/%2/%3").arg(quote.updateTime).arg(quote.volume).arg(quote.lastPrice));
            return quotes.size() > 10;
        }, kLimitMs));
        QStringList lines = log.messages();
        lines.removeDuplicates();
        for (const QString &line : qAsConst(lines))
            EXPECT_LE(log.countAt(line, LogCapture::Error), 1) << line.toStdString();
        EXPECT_EQ(log.count(QStringLiteral("未能获取账户的数据")), 0);
        // The fired condition, the soybean meal buy, the rebar buys the
        // typed entry sends and the one cancelled.
        EXPECT_EQ(orderInserts().size(), 3 + ClientRunTypedEntry::kOrdersSent + ScreenSteps::kOrdersSent);
    }

    // The same client under a multi-account login: two accounts at brokers
    // reached through two vendors' libraries added, the second at half the
    // volume, started and confirmed, then logged out; each dialog's screen
    // saved with the others.
    void showMultiAccountScreens(MainForm &form)
    {
        MultiAccountSteps steps(form);
        steps.shotPrefix = QStringLiteral("client-multi-");
        steps.logIn(QStringLiteral("demo"));
        if (HasFatalFailure())
            return;
        for (const MultiAccountSteps::Account &account :
             {MultiAccountSteps::Account{kBrokerName, QStringLiteral("880001"), QStringLiteral("sim123456")},
              MultiAccountSteps::Account{SimulatedClientConfig::otherKindBrokerName, QStringLiteral("660001"),
                                         QStringLiteral("sim123456")}}) {
            steps.addAccount(account);
            if (HasFatalFailure())
                return;
        }
        steps.tickAll();
        steps.setRatio(QStringLiteral("660001"), QStringLiteral("0.5"));
        if (HasFatalFailure())
            return;
        steps.startAll();
        if (HasFatalFailure())
            return;
        steps.confirmStatements();
        if (HasFatalFailure())
            return;
        ClientRunTypedEntry::screenshot(QStringLiteral("client-multi-accounts.png"));
        steps.logOut();
    }

    void takeScreenshots(MainForm &form)
    {
        const QString folder = qEnvironmentVariable("VK_CLIENT_RUN_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        const auto shoot = [&](const QString &name) {
            // Layouts settle through posted requests, each of which may post
            // the next.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            // What changed without a click or a key repaints a little later.
            const RepaintPacer *pacer = form.findChild<RepaintPacer *>();
            ASSERT_NE(pacer, nullptr);
            ASSERT_TRUE(waitFor([&] { return !pacer->holdsRepaints(); }, kLimitMs));
            QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(name));
        };
        const auto sized = [&](const QSize &size) {
            form.resize(size);
            return waitFor([&] { return form.size() == size; }, kLimitMs);
        };
        form.move(0, 0);
        ASSERT_TRUE(sized(QSize(1017, 800)));
        shoot(QStringLiteral("client-1017x800-floating.png"));
        ASSERT_TRUE(sized(QSize(1920, 1080)));
        shoot(QStringLiteral("client-1920x1080-floating.png"));
        // "停靠" puts the trading window into the main window's lower pane.
        clickCentre(form.inputOrderForm()->findChild<QPushButton *>(QStringLiteral("btnFloat")));
        ASSERT_TRUE(waitFor([&] { return form.inputOrderForm()->docked && form.inputOrderForm()->isVisible(); },
                            kLimitMs));
        shoot(QStringLiteral("client-1920x1080-docked.png"));
        ASSERT_TRUE(sized(QSize(1017, 800)));
        shoot(QStringLiteral("client-1017x800-docked.png"));
        // The K-line chart of the instrument just bought, with its position
        // line, once live quotes have added to its bars.
        // "切换期货报价" turns the workspace's empty dock into a quote list.
        // A workspace that shows no quote list yet is given one.
        const auto shownQuoteForm = [&]() -> QuoteForm * {
            for (QuoteForm *candidate : form.findChildren<QuoteForm *>()) {
                if (candidate->isVisible() && candidate->chartWindow)
                    return candidate;
            }
            return nullptr;
        };
        QPushButton *futures = nullptr;
        for (QPushButton *button : form.findChildren<QPushButton *>()) {
            if (button->isVisible() && button->text() == QStringLiteral("切换期货报价"))
                futures = button;
        }
        ASSERT_TRUE(futures || shownQuoteForm());
        if (futures)
            clickCentre(futures);
        QuoteForm *quotes = nullptr;
        ASSERT_TRUE(waitFor([&] { return (quotes = shownQuoteForm()) != nullptr; }, kLimitMs));
        quotes->showInstrument(QStringLiteral("m2405"), 5, StackedWidgetShowType_KLine);
        QdDisplayManagerWidget *chart = quotes->chartWindow;
        ASSERT_TRUE(waitFor([&] { return !chart->isLoading() && chart->kLineList()->getCount() > 0; }, kLimitMs));
        const int historyMinutes = chart->trendList()->getCount();
        ASSERT_TRUE(waitFor([&] { return chart->trendList()->getCount() > historyMinutes; }, kLimitMs));
        const QSize docked = chart->currentControl()->getWidget()->size();
        RecordProperty("dockedChartHeight", docked.height());
        shoot(QStringLiteral("client-1017x800-docked-chart.png"));
        clickCentre(form.inputOrderForm()->findChild<QPushButton *>(QStringLiteral("btnFloat")));
        ASSERT_TRUE(sized(QSize(1920, 1080)));
        shoot(QStringLiteral("client-1920x1080-chart.png"));
    }

    // Since the last order the entry sent.
    QElapsedTimer lastOrderClick;
};

} // namespace

TEST_F(ClientRunTest, TraderLogsInEntersOrdersAndLogsOut)
{
    EXPECT_EQ(runClient(), 0);
    // The debug prints are in the log at DEBUG, where they came from: the
    // chart's history batches and the key the main window got.
    const ClientRunLog log = runLog();
    EXPECT_GT(log.count(QStringLiteral("DEBUG"), QStringLiteral("QdHistoryLoader.cpp"), QStringLiteral(" 200")), 0);
    EXPECT_EQ(log.count(QStringLiteral("DEBUG"), QStringLiteral("MainForm.cpp"),
                        QStringLiteral("main %1").arg(int(Qt::Key_Shift))),
              1);
}

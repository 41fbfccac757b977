#include "ClientStartup.h"
#include "ClientWiring.h"

#include "db/LocalDBManager.h"
#include "form/MainForm.h"
#include "form/trade/FrameEx.h"
#include "form/trade/NormalInputWidget.h"
#include "form/trade/OrderConfirmDialog.h"
#include "form/trade/panel/BrokerSelectDialog.h"
#include "form/trade/panel/InputOrderForm.h"
#include "form/trade/panel/SettlementInfoConfirmDialog.h"
#include "form/trade/panel/UserLoginDialog.h"
#include "coreWidgets/QuoteServerSelectDialog.h"
#include "localCondOrder/LocalCondOrderConfirmDialog.h"
#include "manager/market/MarketManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/TradingLoginState.h"
#include "support/ClientInput.h"
#include "support/LogCapture.h"
#include "support/ModalDialog.h"
#include "support/SimulatedClientConfig.h"
#include "support/SimulatorProcess.h"
#include "support/WaitFor.h"
#include "util/DataDirectory.h"
#include "util/ExitOrder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Only guards against a hang: a loaded machine may take many seconds for a
// login or a market-data start that takes a fraction of one alone.
constexpr int kLimitMs = 90000;

const QString &kBrokerName = SimulatedClientConfig::brokerName;

void clickCentre(QWidget *widget)
{
    ASSERT_TRUE(ClientInput::clickCentre(widget));
}

void clickTab(QTabWidget *tabs, const QString &caption)
{
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == caption) {
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
            ASSERT_EQ(tabs->currentIndex(), i);
            return;
        }
    }
    FAIL() << "no tab " << caption.toStdString();
}

void typeInto(QWidget *box, const QString &text)
{
    ASSERT_TRUE(ClientInput::typeInto(box, text));
}

bool isPrice(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && value > 0;
}

// The client program as a trader uses it, on a display of its own: started
// with the program's own wiring against one simulator of every server it
// talks to (upgrade service, IP lookup, market data with a session open now,
// broker front), its windows driven with mouse and key events. With
// VK_CLIENT_RUN_SCREENSHOTS naming a folder, the screen with the main window
// and the trading window, floating and docked, is saved there at the main
// window's default size and at 1920x1080.
class ClientRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PythonSimulatorProcess::pythonAvailable())
            GTEST_SKIP() << "no python3";
        ASSERT_TRUE(dataDir.isValid());
        // A program version below any real one: the upgrade service offers
        // nothing, and start-up goes on as it does at a trader's desk.
        ASSERT_TRUE(sim.start({"--market-port", "0", "--market-tcp-port", "0", "--broker-port", "0",
                               "--broker-control-port", "0", "--match-interval", "0.2", "--program-version",
                               "0.0.0.1", "--live-session"}))
            << sim.errorText().toStdString();
        ASSERT_TRUE(SimulatedClientConfig::write(dataDir.path(), sim));
        DataDirectory::setPath(dataDir.path());
        LocalDBManager::instance()->setPasswordKeyFile(dataDir.filePath(QStringLiteral("accounts.key")));
    }

    void TearDown() override
    {
        ExitOrder::run();
        DataDirectory::setPath(QString());
    }

    QList<QJsonObject> orderInserts() const
    {
        QList<QJsonObject> records;
        for (const QJsonObject &request : sim.received(QStringLiteral("ReqOrderInsert")))
            records.append(request.value("record").toObject());
        return records;
    }

    // Start-up as main runs it; the script runs in the main window's event
    // loop and closes the window at its end.
    int runClient()
    {
        ClientWiring::installLayerLookups();
        ClientStartup startup;
        ClientWiring::wireStartup(startup);
        // A stop of start-up fails the test instead of waiting on a box.
        startup.showMessage = [](QMessageBox::Icon, const QString &title, const QString &text) {
            ADD_FAILURE() << title.toStdString() << ": " << text.toStdString();
        };
        startup.runMainWindow = [this] {
            MainForm form;
            g_mainForm = &form;
            form.show();
            QTimer::singleShot(0, &form, [this, &form] {
                script(form);
                closeClient(form);
            });
            const int code = QCoreApplication::exec();
            g_mainForm = nullptr;
            return code;
        };
        onModal<QuoteServerSelectDialog>(
            [](QuoteServerSelectDialog *dialog) { clickCentre(dialog->findChild<QPushButton *>("okButton")); },
            QDeadlineTimer(kLimitMs));
        const int code = startup.run();
        QThreadPool::globalInstance()->waitForDone();
        ExitOrder::stopThreads();
        return code;
    }

    void script(MainForm &form)
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        logIn(form);
        if (HasFatalFailure())
            return;
        NormalInputWidget *entry = form.inputOrderForm()->normalInput();
        enterRefusedCondOrder(form, entry);
        if (HasFatalFailure())
            return;
        buyOpen(entry, 2);
        if (HasFatalFailure())
            return;
        takeScreenshots(form);
        logOutQuietly(form);
    }

    // "下单板" while nobody is logged in asks for the account first.
    void logIn(MainForm &form)
    {
        onModal<BrokerSelectDialog>([](BrokerSelectDialog *dialog) { chooseBroker(dialog); },
                                    QDeadlineTimer(kLimitMs));
        onModal<SettlementInfoConfirmDialog>(
            [](SettlementInfoConfirmDialog *statement) {
                clickCentre(statement->findChild<QPushButton *>(QStringLiteral("BtnAccept")));
            },
            QDeadlineTimer(kLimitMs));
        onModal<UserLoginDialog>(
            [](UserLoginDialog *dialog) {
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
        const int confirmations = sim.received(QStringLiteral("ReqSettlementInfoConfirm")).size();
        EXPECT_EQ(confirmations, 1);
    }

    static void chooseBroker(BrokerSelectDialog *dialog)
    {
        clickTab(dialog->findChild<QTabWidget *>(QStringLiteral("tabBroker")), QStringLiteral("模拟"));
        QTableWidget *table = nullptr;
        QTableWidgetItem *item = nullptr;
        for (QTableWidget *candidate : dialog->findChildren<QTableWidget *>()) {
            if (!candidate->isVisible())
                continue;
            const QList<QTableWidgetItem *> found = candidate->findItems(kBrokerName, Qt::MatchExactly);
            if (!found.isEmpty()) {
                table = candidate;
                item = found.first();
            }
        }
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(item).center());
        clickCentre(dialog->findChild<QPushButton *>(QStringLiteral("okButton")));
    }

    // Types the instrument into the order entry and waits for its quote.
    void chooseInstrument(NormalInputWidget *entry, const QString &id)
    {
        auto *box = entry->findChild<QLineEdit *>(QStringLiteral("edtInstrumentID"));
        typeInto(box, id);
        QTest::keyClick(box, Qt::Key_Return);
        auto *price = entry->findChild<QLabel *>(QStringLiteral("lblBuyPrice"));
        ASSERT_TRUE(waitFor([&] { return box->text() == id && isPrice(price->text()); }, kLimitMs))
            << box->text().toStdString() << " " << price->text().toStdString();
    }

    // A price condition met by every quote of rebar, entered while rebar is
    // not trading: the engine holds it back and its row says why.
    void enterRefusedCondOrder(MainForm &form, NormalInputWidget *entry)
    {
        chooseInstrument(entry, QStringLiteral("rb2405"));
        ASSERT_TRUE(sim.controlCommand(QStringLiteral("market_control"), QStringLiteral("trade-status rb 10"))
                        .startsWith(QLatin1String("OK")));
        ASSERT_TRUE(waitFor([] { return !MarketProductManager::instance()->isProductTrading("rb"); }, kLimitMs));

        onModal<LocalCondOrderConfirmDialog>(
            [](LocalCondOrderConfirmDialog *dialog) {
                auto *compare = dialog->findChild<QComboBox *>(QStringLiteral("condOrderCompareCbx"));
                QTest::keyClick(compare, Qt::Key_Down);
                EXPECT_EQ(compare->currentText(), QStringLiteral("<="));
                typeInto(dialog->findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox")),
                         QStringLiteral("99999"));
                clickCentre(dialog->findChild<QPushButton *>(QStringLiteral("okPtn")));
                if (dialog->isVisible()) {
                    ADD_FAILURE() << "the conditional order was not taken";
                    dialog->reject();
                }
            },
            QDeadlineTimer(kLimitMs));
        clickCentre(entry->findChild<QPushButton *>(QStringLiteral("btnAddCond")));

        clickTab(form.inputOrderForm()->tradeInfoTabs(), QStringLiteral("条件/策略"));
        auto *list = form.inputOrderForm()->findChild<QWidget *>(QStringLiteral("widgetCondOrderPanel"));
        ASSERT_NE(list, nullptr);
        QTabWidget *kinds = nullptr;
        for (QTabWidget *tabs : list->findChildren<QTabWidget *>()) {
            for (int i = 0; i < tabs->count(); ++i)
                kinds = tabs->tabText(i) == QStringLiteral("价格条件单") ? tabs : kinds;
        }
        clickTab(kinds, QStringLiteral("价格条件单"));
        auto *rows = list->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
        ASSERT_NE(rows, nullptr);
        const QString reason = QStringLiteral("品种 rb 尚未开始交易");
        const auto memo = [rows] {
            return rows->rowCount() == 1 && rows->item(0, 10) ? rows->item(0, 10)->text() : QString();
        };
        ASSERT_TRUE(waitFor([&] { return rows->isVisible() && memo().contains(reason); }, kLimitMs))
            << memo().toStdString();
        EXPECT_EQ(rows->item(0, 0)->text(), QStringLiteral("正常"));
        EXPECT_TRUE(rows->item(0, 10)->toolTip().contains(reason));
        EXPECT_TRUE(orderInserts().isEmpty());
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
        clickCentre(entry->findChild<FrameEx *>(QStringLiteral("frmBuyOuter")));
        ASSERT_TRUE(waitFor([&] { return !orderInserts().isEmpty(); }, kLimitMs));
        const QJsonObject order = orderInserts().first();
        EXPECT_EQ(order.value("InstrumentID").toString(), QStringLiteral("m2405"));
        EXPECT_EQ(order.value("Direction").toString(), QStringLiteral("0"));
        EXPECT_EQ(order.value("CombOffsetFlag").toString(), QStringLiteral("0"));
        EXPECT_EQ(order.value("VolumeTotalOriginal").toInt(), volume);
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
        EXPECT_EQ(orderInserts().size(), 1);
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
            QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(name));
        };
        const auto sized = [&](const QSize &size) {
            form.resize(size);
            return waitFor([&] { return form.size() == size; }, kLimitMs);
        };
        form.move(0, 0);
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
    }

    void closeClient(MainForm &form)
    {
        onModal<QMessageBox>([](QMessageBox *box) { clickCentre(box->button(QMessageBox::Ok)); },
                             QDeadlineTimer(kLimitMs));
        clickCentre(form.findChild<QPushButton *>(QStringLiteral("btnClose")));
        EXPECT_TRUE(form.isHidden());
        QCoreApplication::quit();
    }

    QTemporaryDir dataDir;
    SimulatorProcess sim;
};

} // namespace

TEST_F(ClientRunTest, TraderLogsInEntersOrdersAndLogsOut)
{
    EXPECT_EQ(runClient(), 0);
}

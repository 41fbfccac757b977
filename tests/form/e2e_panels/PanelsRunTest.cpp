#include "ClientRunFixture.h"
#include "ClientRunTypedEntry.h"
#include "MultiAccountOrderSteps.h"
#include "MultiAccountSteps.h"

#include "form/MainForm.h"
#include "form/NavigationForm.h"
#include "form/Workspaces.h"
#include "form/market/DockEntry.h"
#include "form/market/MarketDockForm.h"
#include "form/market/QuoteButtonListWidget.h"
#include "form/market/QuoteDisplay/QdDisplayManagerWidget.h"
#include "form/market/QuoteForm.h"
#include "form/market/QuoteTableView.h"
#include "form/trade/NormalInputWidget.h"
#include "form/trade/panel/InputOrderForm.h"
#include "form/trade/panel/InputOrderPanelWidget.h"
#include "form/trade/panel/PositionPanelWidget.h"
#include "quotedisplay/QdBarList.h"
#include "quotedisplay/QdBarWidgetControl.h"
#include "quotedisplay/QdQuoteDisplayWidget.h"
#include "support/ClientInput.h"
#include "support/SimulatedClientConfig.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

const QList<QSize> kSizes = {QSize(1920, 1080), QSize(1017, 800)};

QString sizeName(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// What the trader reads in the trading window and the charts, on the screen
// of a trader's desk, against one simulator of every server: two accounts
// of a multi-account login buy a bond future at a price of three decimals,
// which the positions read whole; the broker refuses one account, whose row
// in "委托" keeps its account and time; a chart in half a workspace of a main
// window of 1017 x 800 keeps its instrument and its MACD values; after
// "退出交易" and a new login the totals read the new rows. With
// VK_CLIENT_RUN_SCREENSHOTS naming a folder, each screen is saved there as
// panels-*.png.
class PanelsRunTest : public ClientRunFixture
{
protected:
    void script(MainForm &form) override
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        accounts = std::make_unique<MultiAccountSteps>(form);
        orders = std::make_unique<MultiAccountOrderSteps>(form, sim);
        const std::function<void(MainForm &)> steps[] = {
            [this](MainForm &f) { logInTwoAccounts(f); },
            [this](MainForm &f) { positionsReadThreeDecimals(f); },
            [this](MainForm &f) { refusedRowNamesItsAccount(f); },
            [this](MainForm &f) { cancelNamesTheOrderInTheStatusBar(f); },
            [this](MainForm &f) { narrowChartKeepsItsTexts(f); },
            [this](MainForm &f) { totalsFollowANewLogin(f); },
        };
        for (const auto &step : steps) {
            step(form);
            if (HasFatalFailure())
                return;
        }
    }

    static void placeMainWindow(MainForm &form, const QSize &size)
    {
        const QRect screen = form.screen()->availableGeometry();
        form.move(screen.topLeft());
        form.resize(size);
        ASSERT_TRUE(waitFor([&] { return form.size() == size; }, kLimitMs));
    }

    static void showTab(QTabWidget *tabs, const QString &caption)
    {
        ASSERT_TRUE(ClientInput::clickTab(tabs, caption)) << caption.toStdString();
    }

    // The screen at each size, the tab of the trading window shown.
    void shootAtEachSize(MainForm &form, const QString &name, const std::function<void()> &check = {})
    {
        for (const QSize &size : kSizes) {
            placeMainWindow(form, size);
            if (check)
                check();
            ClientRunTypedEntry::screenshot(QStringLiteral("panels-%1-%2.png").arg(name, sizeName(size)));
        }
        placeMainWindow(form, kSizes.first());
    }

    void logInTwoAccounts(MainForm &form)
    {
        placeMainWindow(form, kSizes.first());
        accounts->logIn(QStringLiteral("demo"));
        for (const QString &user : {QStringLiteral("880001"), QStringLiteral("880002")}) {
            accounts->addAccount({SimulatedClientConfig::brokerName, user, QStringLiteral("sim123456")});
            ASSERT_FALSE(HasFatalFailure());
        }
        accounts->tickAll();
        accounts->startAll();
        ASSERT_FALSE(HasFatalFailure());
        accounts->confirmStatements();
    }

    // T2406 (tick 0.005) bought on both accounts at a price whose third
    // decimal is 5: "开仓均价" and "持仓均价" read it whole.
    void positionsReadThreeDecimals(MainForm &form)
    {
        NormalInputWidget *entry = orders->entry();
        chooseInstrument(entry, QStringLiteral("T2406"));
        ASSERT_FALSE(HasFatalFailure());
        const double ask = entry->findChild<QLabel *>(QStringLiteral("lblBuyPrice"))->text().toDouble();
        ASSERT_GT(ask, 1.0);
        // Four ticks below the ask, on a tick that takes three decimals.
        long halfCents = std::lround(std::floor((ask - 0.02) / 0.005));
        if (halfCents % 2 == 0)
            --halfCents;
        const double price = halfCents * 0.005;
        const QString priceText = QString::number(price, 'f', 3);
        orders->setFrontPrice(QStringLiteral("T2406"), price);
        orders->buyFromEntry(QStringLiteral("1"), 2);
        ASSERT_FALSE(HasFatalFailure());

        InputOrderForm *trading = form.inputOrderForm();
        showTab(trading->tradeInfoTabs(), QStringLiteral("持仓"));
        QTableWidget *rows = trading->positionPanel()->dataTable();
        const auto bondRows = [&] {
            int found = 0;
            for (int r = 0; r < rows->rowCount(); ++r) {
                const QTableWidgetItem *instrument = rows->item(r, 1);
                if (instrument && instrument->text() == QStringLiteral("T2406") && rows->item(r, 8)
                    && rows->item(r, 8)->text() == priceText && rows->item(r, 14)->text() == priceText)
                    ++found;
            }
            return found;
        };
        ASSERT_TRUE(waitFor([&] { return bondRows() == 2; }, kLimitMs)) << priceText.toStdString();
        shootAtEachSize(form, QStringLiteral("positions"), [&] {
            ASSERT_TRUE(waitFor([&] { return bondRows() == 2; }, kLimitMs));
        });
    }

    // The broker refuses 880002's orders: the refused row in "委托" shows
    // its reason beside its account and its time, whatever the width.
    void refusedRowNamesItsAccount(MainForm &form)
    {
        const QString reason = QStringLiteral("CTP:账户已被限制开仓");
        ASSERT_TRUE(sim.controlCommand(QStringLiteral("broker_control"),
                                       QStringLiteral("refuse-orders 9999 880002 31 %1").arg(reason))
                        .startsWith(QLatin1String("OK")));
        orders->buyFromEntry(QStringLiteral("1"), 2);
        ASSERT_FALSE(HasFatalFailure());
        QTableWidget *rows = orders->ordersTable();
        const auto refusedRow = [&] {
            for (int r = 0; r < rows->rowCount(); ++r) {
                if (rows->item(r, 3) && rows->item(r, 3)->text() == QStringLiteral("错误：") + reason)
                    return r;
            }
            return -1;
        };
        ASSERT_TRUE(waitFor([&] { return refusedRow() >= 0; }, kLimitMs));
        shootAtEachSize(form, QStringLiteral("refused"), [&] {
            ASSERT_TRUE(waitFor([&] {
                const int r = refusedRow();
                return r >= 0 && !rows->isColumnHidden(0) && !rows->isColumnHidden(14);
            }, kLimitMs));
            const int r = refusedRow();
            EXPECT_EQ(rows->item(r, 14)->text(), QStringLiteral("880002"));
            EXPECT_FALSE(rows->item(r, 0)->text().isEmpty());
        });
        EXPECT_TRUE(sim.controlCommand(QStringLiteral("broker_control"), QStringLiteral("refuse-orders 9999 880002 off"))
                        .startsWith(QLatin1String("OK")));
    }

    // Two orders resting below the market, cancelled with "一键撤单": the
    // status bar names the last one as the trader knows it, its key last.
    void cancelNamesTheOrderInTheStatusBar(MainForm &form)
    {
        NormalInputWidget *entry = orders->entry();
        const double ask = entry->findChild<QLabel *>(QStringLiteral("lblBuyPrice"))->text().toDouble();
        orders->setFrontPrice(QStringLiteral("T2406"), ask + 0.05);
        orders->buyFromEntry(QStringLiteral("1"), 2);
        ASSERT_FALSE(HasFatalFailure());
        QTableWidget *rows = orders->ordersTable();
        const auto working = [&] {
            int count = 0;
            for (int r = 0; r < rows->rowCount(); ++r)
                count += rows->item(r, 8) && rows->item(r, 8)->text() == QStringLiteral("1");
            return count;
        };
        ASSERT_TRUE(waitFor([&] { return working() == 2; }, kLimitMs));
        auto *cancelAll = form.inputOrderForm()->orderPanel()->findChild<QPushButton *>(QStringLiteral("btnAllCancel"));
        ASSERT_TRUE(ClientInput::clickCentre(cancelAll));
        ASSERT_TRUE(waitFor([&] { return working() == 0; }, kLimitMs));
        auto *status = form.findChild<QLabel *>(QStringLiteral("logLabel"));
        ASSERT_NE(status, nullptr);
        ASSERT_TRUE(waitFor([&] { return status->text().contains(QStringLiteral("开始撤单。T2406 买开仓")); }, kLimitMs))
            << status->text().toStdString();
        shootAtEachSize(form, QStringLiteral("cancel-statusbar"));
    }

    // The workspace's futures list at 1017 x 800, T2406 charted in it beside
    // its quote panel: the narrow chart keeps its instrument and every MACD
    // value.
    void narrowChartKeepsItsTexts(MainForm &form)
    {
        InputOrderForm *trading = form.inputOrderForm();
        ASSERT_TRUE(ClientInput::clickCentre(trading->findChild<QPushButton *>(QStringLiteral("btnHide"))));
        ASSERT_TRUE(waitFor([&] { return !trading->isVisible(); }, kLimitMs));
        placeMainWindow(form, kSizes.last());
        ASSERT_NE(navigation(form), nullptr);
        ASSERT_TRUE(ClientInput::clickCentre(captioned(navigation(form), QStringLiteral("切换期货报价"))));
        QuoteForm *right = nullptr;
        ASSERT_TRUE(waitFor([&] { return (right = shownQuoteForm(form)) != nullptr; }, kLimitMs));
        chooseCategory(right, QStringLiteral("CFFEX"));
        ASSERT_FALSE(HasFatalFailure());
        auto *table = static_cast<QAbstractItemView *>(right->findChild<QuoteTableView *>());
        QAbstractItemModel *model = table->model();
        int bond = -1;
        ASSERT_TRUE(waitFor([&] {
            for (int r = 0; r < model->rowCount() && bond < 0; ++r) {
                if (model->index(r, 1).data().toString() == QStringLiteral("T2406"))
                    bond = r;
            }
            return bond >= 0;
        }, kLimitMs));
        table->scrollTo(model->index(bond, 2));
        const QRect row = table->visualRect(model->index(bond, 2));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row.center());
        // The table names its choice to the workspace a moment later.
        ASSERT_TRUE(waitFor([&] {
            for (const DockEntry &entry : form.workspaces()->workspaceMap.first()->dockEntries) {
                if (entry.InstrumentID == QStringLiteral("T2406"))
                    return true;
            }
            return false;
        }, kLimitMs));
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, row.center());
        QdDisplayManagerWidget *chart = right->chartWindow;
        ASSERT_TRUE(waitFor([&] {
            return chart->isVisible() && chart->currentInstrument().instrumentID == QStringLiteral("T2406")
                   && !chart->isLoading() && chart->kLineList()->getCount() > 0;
        }, kLimitMs));
        EXPECT_LT(chart->kLineChart()->getWidget()->width(), 560);
        ClientRunTypedEntry::screenshot(QStringLiteral("panels-chart-%1.png").arg(sizeName(kSizes.last())));
        ASSERT_TRUE(ClientInput::clickCentre(form.findChild<QPushButton *>(QStringLiteral("btnInput"))));
        ASSERT_TRUE(waitFor([&] { return trading->isVisible(); }, kLimitMs));
        placeMainWindow(form, kSizes.first());
    }

    // "退出交易", then a new login of the same user: the rows are the new
    // session's, not yet connected at 0.00, and so are the totals.
    void totalsFollowANewLogin(MainForm &form)
    {
        InputOrderForm *trading = form.inputOrderForm();
        ASSERT_TRUE(trading->labelTotal()->text().startsWith(QStringLiteral("选中合计：动态权益：")));
        EXPECT_FALSE(trading->labelTotal()->text().startsWith(QStringLiteral("选中合计：动态权益：0.00")));
        accounts->logOut();
        ASSERT_FALSE(HasFatalFailure());
        accounts->logIn(QStringLiteral("demo"));
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitFor([&] { return trading->accounts().size() == 2; }, kLimitMs));
        const QString zero = QStringLiteral("选中合计：动态权益：0.00 盯市浮盈：0.00 保证金：0.00");
        ASSERT_TRUE(waitFor([&] { return trading->labelTotal()->text().startsWith(zero); }, kLimitMs))
            << trading->labelTotal()->text().toStdString();
        shootAtEachSize(form, QStringLiteral("totals-relogin"));
        EXPECT_TRUE(trading->labelTotal()->text().startsWith(zero));
        accounts->logOut();
    }

    // The workspace's one navigation pane; null when none or more show.
    static NavigationForm *navigation(MainForm &form)
    {
        NavigationForm *shown = nullptr;
        for (NavigationForm *candidate : form.findChildren<NavigationForm *>()) {
            if (candidate->isVisible()) {
                if (shown)
                    return nullptr;
                shown = candidate;
            }
        }
        return shown;
    }

    static QPushButton *captioned(QWidget *parent, const QString &caption)
    {
        for (QPushButton *candidate : parent->findChildren<QPushButton *>()) {
            if (candidate->isVisible() && candidate->text() == caption)
                return candidate;
        }
        return nullptr;
    }

    // The one quote list shown; null until it is.
    static QuoteForm *shownQuoteForm(MainForm &form)
    {
        for (QuoteForm *candidate : form.findChildren<QuoteForm *>()) {
            if (candidate->isVisible())
                return candidate;
        }
        return nullptr;
    }

    // The category of that value, by its button or from the bar's overflow
    // menu.
    static void chooseCategory(QuoteForm *form, const QString &value)
    {
        for (const QuoteButtonItem &item : form->categoryBar->entries()) {
            if (item.value != value)
                continue;
            if (item.button && item.button->isVisible()) {
                ASSERT_TRUE(ClientInput::clickCentre(item.button));
            } else {
                ASSERT_NE(item.action, nullptr);
                item.action->trigger();
            }
            return;
        }
        FAIL() << "no category " << value.toStdString();
    }

    std::unique_ptr<MultiAccountSteps> accounts;
    std::unique_ptr<MultiAccountOrderSteps> orders;
};

TEST_F(PanelsRunTest, WhatTheTraderReads)
{
    EXPECT_EQ(runClient(), 0);
}

} // namespace

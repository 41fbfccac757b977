/*
 * Walks the trading form through a multi-account session with synthetic clicks and typing: log in,
 * add accounts, tick them, set ratios, start them, confirm statements and log out. Steps that open
 * a dialog first register a handler for it and then make the click that brings it up, because the
 * handler has to answer while that click is still being processed. Results are then awaited in the
 * account list or the table. An account's index in the list serves as its table row, so the two
 * must keep the same order. Accounts have to be started before their statements can be confirmed.
 */
#include "MultiAccountSteps.h"

#include "ClientRunTypedEntry.h"

#include "form/MainForm.h"
#include "form/trade/CheckBoxTableHeaderView.h"
#include "form/trade/panel/AccountDetailPanelWidget.h"
#include "form/trade/panel/BrokerSelectDialog.h"
#include "form/trade/panel/EditAccountRatioDialog.h"
#include "form/trade/panel/InputOrderForm.h"
#include "form/trade/panel/SettlementInfoConfirmDialog.h"
#include "form/trade/panel/TradeLoginDialog.h"
#include "form/trade/panel/UserLoginDialog.h"
#include "manager/trade/TradingLoginState.h"
#include "support/ClientInput.h"
#include "support/ModalDialog.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Only guards against a hang: logins at a front that takes a query a second
// per broker kind take many seconds on a loaded machine.
constexpr int kLimitMs = 90000;

// Turns a failed click into a fatal test failure. The assertion leaves just this helper, so the
// calling step goes on unless it asks HasFatalFailure itself. typeInto below works the same way.
void clickCentre(QWidget *widget)
{
    ASSERT_TRUE(ClientInput::clickCentre(widget));
}

void typeInto(QWidget *box, const QString &text)
{
    ASSERT_TRUE(ClientInput::typeInto(box, text));
}

} // namespace

// The form is a widget and cannot be copied; it is used by reference and must outlive this object.
MultiAccountSteps::MultiAccountSteps(MainForm &form)
    : form(form)
{
}

// Opens the "模拟" tab, then searches the tables of the dialog for a cell whose whole text is the
// broker's name. Needs no instance, so the nested handler in addAccount can call it without
// capturing this.
void MultiAccountSteps::chooseBroker(BrokerSelectDialog *dialog, const QString &brokerName)
{
    ASSERT_TRUE(ClientInput::clickTab(dialog->findChild<QTabWidget *>(QStringLiteral("tabBroker")),
                                      QStringLiteral("模拟")));
    QTableWidget *table = nullptr;
    QTableWidgetItem *item = nullptr;
    for (QTableWidget *candidate : dialog->findChildren<QTableWidget *>()) {
        // Tables on the other tabs are hidden. Without this check a broker of the same name there
        // could be picked and the click would land on a table nobody sees.
        if (!candidate->isVisible())
            continue;
        const QList<QTableWidgetItem *> found = candidate->findItems(brokerName, Qt::MatchExactly);
        if (!found.isEmpty()) {
            table = candidate;
            item = found.first();
        }
    }
    ASSERT_NE(item, nullptr) << brokerName.toStdString();
    // visualItemRect is in viewport coordinates, so the viewport gets the click and not the table
    // around it.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(item).center());
    clickCentre(dialog->findChild<QPushButton *>(QStringLiteral("okButton")));
}

QTableWidget *MultiAccountSteps::table() const
{
    return form.inputOrderForm()->accountPanel()->dataTable();
}

// Gives the account's position in the form's list, or -1 if no account has that name. Callers use
// the result as a table row as well.
int MultiAccountSteps::row(const QString &accountName) const
{
    const QList<TraderDataManagerTypes::TraderData *> &accounts = form.inputOrderForm()->accounts();
    for (int i = 0; i < accounts.size(); ++i) {
        if (accounts.at(i)->account.accountName == accountName)
            return i;
    }
    return -1;
}

// An unknown account or a cell not yet filled gives an empty string, so the waits can poll this
// while the table is still being built.
QString MultiAccountSteps::state(const QString &accountName) const
{
    const int r = row(accountName);
    QTableWidgetItem *item = r >= 0 ? table()->item(r, 4) : nullptr;
    return item ? item->text() : QString();
}

// A point on the name cell of the row, in viewport coordinates as chooseFromMenu takes them. A row
// without that cell gives the point (0, 0).
QPoint MultiAccountSteps::rowPoint(int r) const
{
    QTableWidgetItem *item = table()->item(r, 1);
    if (!item)
        return {};
    // Scrolled first, since the rectangle read next depends on the scroll position.
    table()->scrollToItem(item);
    return table()->visualItemRect(item).center();
}

// An empty prefix turns the pictures off for these steps, whatever the screenshot folder is set
// to.
void MultiAccountSteps::shoot(const QString &name) const
{
    if (!shotPrefix.isEmpty())
        ClientRunTypedEntry::screenshot(shotPrefix + name + QStringLiteral(".png"));
}

// Opens the table's context menu at a viewport point and clicks the entry with exactly that text.
// The menu is handled from a timer, as sending the event may not return until the menu has closed
// and the chosen action, with its dialogs, has finished. Handlers for those dialogs must therefore
// be registered before this call. If the entry is missing, the failure lists what was offered and
// what the menus did.
void MultiAccountSteps::chooseFromMenu(QPoint at, const QString &entry)
{
    QWidget *viewport = table()->viewport();
    // A trader's click lands on an active window, which a synthetic one
    // does not make active: right after a dialog closed, the main window
    // may not be active yet, and its activation arriving meanwhile closes
    // the menu the click opened.
    QWidget *window = viewport->window();
    if (QApplication::activeWindow() != window) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << "the main window did not become active";
    }
    bool chosen = false;
    QStringList offered;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Null until a popup is open, and also when the popup is not a menu; the timer then tries
        // again 20 ms later.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        // Stopped before the click, because a dialog opened by the action runs an event loop in
        // which the timer would fire again.
        poll.stop();
        // Collected before the choice, so that the failure message can name the entries the menu
        // really showed.
        for (QAction *action : menu->actions()) {
            if (action->isVisible() && !action->isSeparator())
                offered << action->text();
        }
        for (QAction *action : menu->actions()) {
            if (action->isVisible() && action->text() == entry) {
                // Set ahead of the click, which may return much later, once the action's dialogs
                // are done.
                chosen = true;
                shoot(QStringLiteral("menu-") + entry);
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        }
        // Without a matching entry the menu is closed, so that the pending event returns and the
        // assertion below can report the miss.
        menu->close();
    });
    // What the panel's menus did meanwhile, for a step that misses its entry.
    QStringList seen;
    // Adds one line with the modal box, the popup and the active window at that moment, for
    // example "shown (modal none, popup QMenu, a window active)".
    const auto note = [&seen](const QString &what) {
        const QWidget *modal = QApplication::activeModalWidget();
        const QWidget *popup = QApplication::activePopupWidget();
        seen << QStringLiteral("%1 (modal %2, popup %3, %4)")
                    .arg(what, modal ? QString::fromLatin1(modal->metaObject()->className()) : QStringLiteral("none"),
                         popup ? QString::fromLatin1(popup->metaObject()->className()) : QStringLiteral("none"),
                         QApplication::activeWindow() ? QStringLiteral("a window active") : QStringLiteral("no window active"));
    };
    QList<QMetaObject::Connection> watches;
    // Connected before the event is sent, so that a menu which opens and closes between two ticks
    // of the timer still leaves a trace.
    for (QMenu *menu : table()->parentWidget()->findChildren<QMenu *>()) {
        watches << QObject::connect(menu, &QMenu::aboutToShow, [&note] { note(QStringLiteral("shown")); });
        watches << QObject::connect(menu, &QMenu::aboutToHide, [&note] { note(QStringLiteral("hidden")); });
    }
    poll.start();
    // The menu opens where the pointer is.
    const QPoint global = viewport->mapToGlobal(at);
    QCursor::setPos(global);
    QTest::mousePress(viewport, Qt::RightButton, {}, at);
    QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
    // The simulated press and release bring no context menu event with them, as a real right click
    // does through the window system, so it is sent separately at the same point.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, global);
    note(QStringLiteral("sent"));
    QApplication::sendEvent(viewport, &event);
    note(event.isAccepted() ? QStringLiteral("taken") : QStringLiteral("ignored"));
    poll.stop();
    // The lambdas refer to locals of this method while the menus live on, so they are disconnected
    // before it returns.
    for (const QMetaObject::Connection &watch : qAsConst(watches))
        QObject::disconnect(watch);
    // Serves the failure message. Below the last row indexAt finds nothing and the row is -1,
    // hence the checks before each cell is read.
    const int r = table()->indexAt(at).row();
    const QTableWidgetItem *name = r >= 0 ? table()->item(r, 1) : nullptr;
    ASSERT_TRUE(chosen) << "no menu entry " << entry.toStdString() << " at row " << r << " ("
                        << (name ? name->text() : QString()).toStdString() << ", "
                        << (r >= 0 && table()->item(r, 4) ? table()->item(r, 4)->text() : QString()).toStdString()
                        << "); offered: " << offered.join(QStringLiteral(", ")).toStdString()
                        << "; meanwhile: " << seen.join(QStringLiteral("; ")).toStdString()
                        << "; table enabled " << table()->isEnabled() << ", visible " << table()->isVisible();
}

// Only registers the handler; the box appears later, which is why the expected text is captured by
// value. The text is checked with EXPECT, so a box with the wrong message is still closed and does
// not block the run.
void MultiAccountSteps::acceptInformation(const QString &expectedText)
{
    onModal<QMessageBox>(
        [expectedText](QMessageBox *box) {
            EXPECT_EQ(box->text(), expectedText);
            ClientInput::clickCentre(box->button(QMessageBox::Ok));
        },
        QDeadlineTimer(kLimitMs));
}

void MultiAccountSteps::logIn(const QString &userName)
{
    onModal<UserLoginDialog>(
        [this, userName](UserLoginDialog *dialog) {
            ASSERT_TRUE(ClientInput::clickTab(dialog->findChild<QTabWidget *>(QStringLiteral("tabWidget")),
                                              QStringLiteral("多账户登录")));
            typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("mainAccountName")), userName);
            shoot(QStringLiteral("login"));
            clickCentre(dialog->findChild<QPushButton *>(QStringLiteral("BtnMultiAccountLogin")));
        },
        QDeadlineTimer(kLimitMs));
    clickCentre(form.findChild<QPushButton *>(QStringLiteral("btnInput")));
    // Read without a wait: the login has to be complete by the time the click on the button
    // returns.
    ASSERT_EQ(TradingLoginState::loginType(), TradingLoginState::LoginType_MultiAccount);
    ASSERT_EQ(TradingLoginState::loginUserName(), userName);
    ASSERT_TRUE(waitFor([&] { return form.inputOrderForm()->isVisible(); }, kLimitMs));
    EXPECT_EQ(form.inputOrderForm()->accountPanel()->loginMode(), 2);
}

// The dialogs nest: the menu entry opens the account dialog, whose broker button opens the broker
// dialog, and an information box follows the saving. Each handler is registered before the click
// that leads to its dialog, so the code stands in the reverse of the order in which it runs.
void MultiAccountSteps::addAccount(const Account &account)
{
    const int before = form.inputOrderForm()->accounts().size();
    onModal<TradeLoginDialog>(
        [this, account](TradeLoginDialog *dialog) {
            onModal<BrokerSelectDialog>(
                [account](BrokerSelectDialog *brokers) { chooseBroker(brokers, account.brokerName); },
                QDeadlineTimer(kLimitMs));
            clickCentre(dialog->findChild<QPushButton *>(QStringLiteral("brokerButton")));
            typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("userName")), account.accountName);
            typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("Password")), account.password);
            shoot(QStringLiteral("account-dialog"));
            auto *save = dialog->findChild<QPushButton *>(QStringLiteral("BtnSingleAccountLogin"));
            clickCentre(save);
            // The store answers once it has written the account.
            waitFor([&] { return !dialog->isVisible() || save->isEnabled(); }, kLimitMs);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "account not added: "
                              << dialog->findChild<QLabel *>(QStringLiteral("labelMsg"))->text().toStdString();
                // Closes the refused dialog, so that the menu call waiting beneath it can return.
                dialog->reject();
            }
        },
        QDeadlineTimer(kLimitMs));
    acceptInformation(QStringLiteral("账户新增成功"));
    // Below the rows, where no account is selected by the press.
    QWidget *viewport = table()->viewport();
    // Three pixels above the lower edge is free of rows as long as the accounts do not fill the
    // table's height.
    chooseFromMenu(QPoint(viewport->width() / 2, viewport->height() - 3), QStringLiteral("新增账户"));
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_EQ(form.inputOrderForm()->accounts().size(), before + 1);
    // The list already holds the account here, while its cell in the table may be filled later, so
    // the text is polled.
    ASSERT_TRUE(waitFor([&] {
        const int r = row(account.accountName);
        return r >= 0 && table()->item(r, 1) && table()->item(r, 1)->text() == account.accountName;
    }, kLimitMs));
}

// Clicks the box in the header of column 0 once and expects all accounts to be selected
// afterwards. The wait reads each account's own flag and not the check mark in the table.
void MultiAccountSteps::tickAll()
{
    auto *header = qobject_cast<CheckBoxTableHeaderView *>(table()->horizontalHeader());
    ASSERT_NE(header, nullptr);
    ASSERT_FALSE(header->boxRect(0).isEmpty());
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->boxRect(0).center());
    // Each selection is the account's once the store has written it.
    for (const TraderDataManagerTypes::TraderData *account : form.inputOrderForm()->accounts())
        ASSERT_TRUE(waitFor([&] { return account->account.selected; }, kLimitMs))
            << account->account.accountName.toStdString();
}

void MultiAccountSteps::setTicked(const QString &accountName, bool ticked)
{
    const int r = row(accountName);
    ASSERT_GE(r, 0) << accountName.toStdString();
    QTableWidgetItem *box = table()->item(r, 0);
    ASSERT_NE(box, nullptr);
    // A click toggles the box, so one already in the wanted state is left alone.
    if ((box->checkState() == Qt::Checked) != ticked)
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, table()->visualItemRect(box).center());
    const TraderDataManagerTypes::TraderData *account = form.inputOrderForm()->accounts().at(r);
    ASSERT_TRUE(waitFor([&] { return account->account.selected == ticked; }, kLimitMs)) << accountName.toStdString();
}

// The row is looked up once and used again for the final check, so the change of ratio must not
// reorder the table. The cell is compared as text: the ratio has to be passed as the table writes
// it, since "2.0" would never match a cell showing "2".
void MultiAccountSteps::setRatio(const QString &accountName, const QString &ratio)
{
    const int r = row(accountName);
    ASSERT_GE(r, 0) << accountName.toStdString();
    onModal<EditAccountRatioDialog>(
        [this, ratio](EditAccountRatioDialog *dialog) {
            typeInto(dialog->findChild<QLineEdit *>(QStringLiteral("lEditRatio")), ratio);
            shoot(QStringLiteral("ratio-dialog"));
            auto *confirm = dialog->findChild<QPushButton *>(QStringLiteral("pushButton"));
            clickCentre(confirm);
            // The store answers once it has written the ratio.
            waitFor([&] { return !dialog->isVisible() || confirm->isEnabled(); }, kLimitMs);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "ratio not taken: "
                              << dialog->findChild<QLabel *>(QStringLiteral("label_2"))->text().toStdString();
                dialog->reject();
            }
        },
        QDeadlineTimer(kLimitMs));
    acceptInformation(QStringLiteral("倍率修改成功"));
    chooseFromMenu(rowPoint(r), QStringLiteral("修改倍率"));
    ASSERT_TRUE(waitFor([&] { return table()->item(r, 3) && table()->item(r, 3)->text() == ratio; }, kLimitMs))
        << table()->item(r, 3)->text().toStdString();
}

// The menu is opened on the first row, so at least one account must exist. An account counts as
// started in either state, "正常" or "待确认核算"; confirmStatements takes care of the latter. The time
// limit applies to each account separately.
void MultiAccountSteps::startAll()
{
    ASSERT_FALSE(form.inputOrderForm()->accounts().isEmpty());
    chooseFromMenu(rowPoint(0), QStringLiteral("启动所有账户"));
    for (const TraderDataManagerTypes::TraderData *account : form.inputOrderForm()->accounts()) {
        const QString name = account->account.accountName;
        ASSERT_TRUE(waitFor([&] {
            const QString s = state(name);
            return s == QStringLiteral("正常") || s == QStringLiteral("待确认核算");
        }, kLimitMs)) << name.toStdString() << " " << state(name).toStdString();
    }
}

// Confirms the statement of each account that waits for it and skips the others, so an account
// which has not yet reached that state would be passed over.
void MultiAccountSteps::confirmStatements()
{
    // The names are copied first, so the loop does not walk the form's own list while dialogs and
    // waits process events. The row is looked up by name again for each account.
    QStringList names;
    for (const TraderDataManagerTypes::TraderData *account : form.inputOrderForm()->accounts())
        names << account->account.accountName;
    bool shot = false;
    for (const QString &name : names) {
        if (state(name) != QStringLiteral("待确认核算"))
            continue;
        onModal<SettlementInfoConfirmDialog>(
            [this, &shot](SettlementInfoConfirmDialog *dialog) {
                // The flag lives outside the loop, so one picture is taken, of the first
                // statement, however many accounts follow.
                if (!shot)
                    shoot(QStringLiteral("statement"));
                shot = true;
                clickCentre(dialog->findChild<QPushButton *>(QStringLiteral("BtnAccept")));
            },
            QDeadlineTimer(kLimitMs));
        chooseFromMenu(rowPoint(row(name)), QStringLiteral("确认核算单"));
        // A missed menu entry ends this step at once; otherwise the wait below would run to its
        // limit for a state that cannot come.
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_TRUE(waitFor([&] { return state(name) == QStringLiteral("正常"); }, kLimitMs))
            << name.toStdString() << " " << state(name).toStdString();
    }
}

// Answers the question that the configuration button brings up, then waits for the login state to
// clear before checking that the accounts are gone.
void MultiAccountSteps::logOut()
{
    onModal<QMessageBox>(
        [](QMessageBox *box) {
            for (QAbstractButton *button : box->buttons()) {
                // The button is found by its role, so the step does not depend on its label.
                if (box->buttonRole(button) == QMessageBox::AcceptRole)
                    ClientInput::clickCentre(button);
            }
        },
        QDeadlineTimer(kLimitMs));
    clickCentre(form.inputOrderForm()->findChild<QPushButton *>(QStringLiteral("btnConfigMenu")));
    ASSERT_TRUE(waitFor([] { return !TradingLoginState::isLoggedIn(); }, kLimitMs));
    EXPECT_TRUE(form.inputOrderForm()->accounts().isEmpty());
}

/*
 * Plays a trader's hand on the client: it presses the real buttons, types into the real boxes and
 * answers the dialogs, then asks the simulated front how many order inserts arrived. An order step
 * reads that count first, readies the answer to the dialog it expects, makes the click that opens
 * it, and waits until the count has grown by the number the test gave. The steps share the front's
 * running count, the confirmation rows kept for the test and the timer of the last entry order. A
 * fatal assertion leaves just the function it stands in, so the test looks at HasFatalFailure()
 * after a step before it goes on.
 */
#include "MultiAccountOrderSteps.h"

#include "ClientRunTypedEntry.h"

#include "custom/orderview/ClickPriceOrderListMainView.h"
#include "custom/orderview/ClickPriceOrderListView.h"
#include "form/MainForm.h"
#include "form/market/QuoteDisplay/QdDisplayManagerWidget.h"
#include "form/market/QuoteForm.h"
#include "form/market/StackedWidgetShowType.h"
#include "form/trade/ClickPriceInputForm.h"
#include "form/trade/FrameEx.h"
#include "form/trade/MiniInputWidget.h"
#include "form/trade/NormalInputWidget.h"
#include "form/trade/OrderConfirmDialog.h"
#include "form/trade/panel/InputOrderForm.h"
#include "form/trade/panel/InputOrderPanelWidget.h"
#include "form/trade/panel/PositionPanelWidget.h"
#include "localCondOrder/LocalCondOrderConfirmDialog.h"
#include "localStrategy/widgets/LocalStrategyWidget.h"
#include "localStrategy/widgets/straTWapDialog.h"
#include "support/ClientInput.h"
#include "support/ModalDialog.h"
#include "support/SimulatorProcess.h"
#include "support/WaitFor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Only guards against a hang.
constexpr int kLimitMs = 90000;

// ASSERT_TRUE returns without a value, so it compiles only in void functions. That is why this
// wrapper is void, and why the methods below that return a widget use EXPECT and leave the null
// check to their callers.
void clickCentre(QWidget *widget)
{
    ASSERT_TRUE(ClientInput::clickCentre(widget)) << "nothing to click";
}

void typeInto(QWidget *box, const QString &text)
{
    ASSERT_TRUE(ClientInput::typeInto(box, text)) << "no box for " << text.toStdString();
}

// Answers each of the next `count` boxes with the button of that role,
// keeping their texts; one box comes after the other.
void answerBoxes(int count, QMessageBox::StandardButton button, QStringList *texts)
{
    // Ends the recursion, and a count of 0 readies no answer at all.
    if (count <= 0)
        return;
    // The answer runs later, after this function has returned, so `texts` must outlive the last
    // box; the caller passes a member for that reason.
    onModal<QMessageBox>(
        [count, button, texts](QMessageBox *box) {
            texts->append(box->text());
            // The next answer is readied before this box is clicked away, because that click lets
            // the next box open. With a count of 3 the boxes are answered by calls holding 3, 2
            // and 1, and the call with 0 readies nothing.
            answerBoxes(count - 1, button, texts);
            ClientInput::clickCentre(box->button(button));
        },
        QDeadlineTimer(kLimitMs));
}

} // namespace

// Keeps references only: the form and the simulator must outlive this object.
MultiAccountOrderSteps::MultiAccountOrderSteps(MainForm &form, const SimulatorProcess &sim)
    : form(form), sim(sim)
{
}

NormalInputWidget *MultiAccountOrderSteps::entry() const
{
    return form.inputOrderForm()->normalInput();
}

// Clicks the tab on each call, so it changes what the trading window shows although it is const.
// The result is null if the panel has no table of that name.
QTableWidget *MultiAccountOrderSteps::ordersTable() const
{
    EXPECT_TRUE(ClientInput::clickTab(form.inputOrderForm()->tradeInfoTabs(), QStringLiteral("委托")));
    return form.inputOrderForm()->orderPanel()->findChild<QTableWidget *>(QStringLiteral("dataTable"));
}

void MultiAccountOrderSteps::setFrontPrice(const QString &instrumentId, double price)
{
    // An example of the command sent: "set-price jd2405 5000".
    const QString answer = sim.controlCommand(QStringLiteral("broker_control"),
                                              QStringLiteral("set-price %1 %2").arg(instrumentId).arg(price));
    ASSERT_TRUE(answer.startsWith(QLatin1String("OK"))) << answer.toStdString();
}

// Counts the inserts of all accounts together, which is why steps compare with a count taken
// beforehand instead of expecting a fixed total.
int MultiAccountOrderSteps::inserts() const
{
    return sim.received(QStringLiteral("ReqOrderInsert")).size();
}

void MultiAccountOrderSteps::waitForInserts(int count)
{
    // More inserts than asked for also pass. A TWAP relies on this, as its number of slices is not
    // fixed; exact volumes are for the test to check in the front's books.
    ASSERT_TRUE(waitFor([&] { return inserts() >= count; }, kLimitMs)) << inserts() << " of " << count;
}

void MultiAccountOrderSteps::waitForRepeatGuard()
{
    // The timer is invalid until buyFromEntry() first starts it, so the first order goes out at
    // once. Later ones wait until more than 600 ms have passed.
    if (lastEntryOrder.isValid()) {
        ASSERT_TRUE(waitFor([&] { return lastEntryOrder.hasExpired(600); }, kLimitMs));
    }
}

// "确定" in the confirmation, its rows kept as the trader read them.
void MultiAccountOrderSteps::confirmOrder()
{
    // Must be called before the click that opens the confirmation. The time limit starts counting
    // here, so call it after any other waiting.
    onModal<OrderConfirmDialog>(
        [this](OrderConfirmDialog *dialog) {
            confirmedRows.clear();
            auto *rows = dialog->findChild<QTableWidget *>(QStringLiteral("tableAccountConfirm"));
            for (int r = 0; r < rows->rowCount(); ++r) {
                auto *account = qobject_cast<QLabel *>(rows->cellWidget(r, 1));
                auto *volume = qobject_cast<QSpinBox *>(rows->cellWidget(r, 2));
                // An account of no lot is listed with a plain 0, unticked.
                auto *none = qobject_cast<QLabel *>(rows->cellWidget(r, 2));
                // Leaves only this handler, before "确定" is pressed.
                ASSERT_TRUE(account && (volume || none)) << "row " << r;
                // For an entered volume of 1, the account of ratio 1 gives "880001 1" and the one
                // of ratio 0.5, whose share is truncated to 0, gives "660001 0 unticked".
                confirmedRows << account->text() + QLatin1Char(' ')
                                     + (volume ? QString::number(volume->value()) : none->text() + " unticked");
            }
            // Taken before the click, while the dialog is still on screen. A suffix of
            // "-zero-share" gives "multi-confirmation-zero-share.png".
            ClientRunTypedEntry::screenshot(QStringLiteral("multi-confirmation%1.png").arg(shotSuffix));
            clickCentre(dialog->findChild<QPushButton *>(QStringLiteral("okButton")));
        },
        QDeadlineTimer(kLimitMs));
}

void MultiAccountOrderSteps::typeEntryVolume(const QString &volume)
{
    QWidget *volumeBox = entry()->findChild<QWidget *>(QStringLiteral("spnVolumeInput"));
    ASSERT_TRUE(ClientRunTypedEntry::clickAt(entry(), volumeBox));
    typeInto(volumeBox, volume);
}

void MultiAccountOrderSteps::buyFromEntry(const QString &volume, int sent)
{
    // Read before anything is pressed; taken later, it could already include this order's inserts
    // and the wait would run to its limit.
    const int before = inserts();
    typeEntryVolume(volume);
    waitForRepeatGuard();
    confirmOrder();
    ASSERT_TRUE(ClientRunTypedEntry::clickAt(entry(), entry()->findChild<FrameEx *>(QStringLiteral("frmBuyOuter"))));
    // Restarted by each entry order, a TWAP's included, since twapBuy() also goes through here.
    // Orders from the ladder or the compact panel leave it alone.
    lastEntryOrder.start();
    waitForInserts(before + sent);
}

// Leaves the trading window hidden when it succeeds, so the caller has to call showTradingWindow()
// once done with the panel.
MiniInputWidget *MultiAccountOrderSteps::showCompactPanel()
{
    InputOrderForm *trading = form.inputOrderForm();
    const QString instrument = entry()->findChild<QLineEdit *>(QStringLiteral("edtInstrumentID"))->text();
    // A workspace that shows no quote list yet is given one.
    const auto shownQuoteForm = [&]() -> QuoteForm * {
        // Being visible is not enough: the form must also have its chart window, which is used
        // below to find the panel.
        for (QuoteForm *candidate : form.findChildren<QuoteForm *>()) {
            if (candidate->isVisible() && candidate->chartWindow)
                return candidate;
        }
        return nullptr;
    };
    if (!shownQuoteForm()) {
        for (QPushButton *button : form.findChildren<QPushButton *>()) {
            if (button->isVisible() && button->text() == QStringLiteral("切换期货报价")) {
                ClientInput::clickCentre(button);
                break;
            }
        }
    }
    QuoteForm *quotes = nullptr;
    // The predicate also stores the form it finds, so `quotes` stays null when the time runs out.
    EXPECT_TRUE(waitFor([&] { return (quotes = shownQuoteForm()) != nullptr; }, kLimitMs));
    if (!quotes)
        return nullptr;
    quotes->showInstrument(instrument, 5, StackedWidgetShowType_KLine);
    // The charts' compact panels show while the trading window is hidden.
    ClientInput::clickCentre(trading->findChild<QPushButton *>(QStringLiteral("btnHide")));
    EXPECT_TRUE(waitFor([&] { return !trading->isVisible(); }, kLimitMs));
    MiniInputWidget *panel = nullptr;
    EXPECT_TRUE(waitFor([&] {
        // Looked up anew on each poll, as the panel may appear only after the chart opens. The
        // instrument check keeps out a panel still on an earlier contract, and the price check one
        // that has no bid yet.
        panel = quotes->chartWindow->findChild<MiniInputWidget *>();
        return panel && panel->isVisible() && panel->currentQuote.instrumentID == instrument
               && panel->currentQuote.bidPrice1 < InstrumentQuoteModel::absentPrice;
    }, kLimitMs));
    return panel;
}

void MultiAccountOrderSteps::buyFromCompactPanel(const QString &volume, int sent)
{
    const int before = inserts();
    MiniInputWidget *panel = showCompactPanel();
    ASSERT_NE(panel, nullptr);
    typeInto(panel->volumeBox(), volume);
    compactBoxes.clear();
    // One box is expected per account, so `sent` is both the number of answers and the number of
    // inserts awaited.
    answerBoxes(sent, QMessageBox::Yes, &compactBoxes);
    clickCentre(panel->findChild<QPushButton *>(QStringLiteral("btnOrderBuy")));
    waitForInserts(before + sent);
    ClientRunTypedEntry::screenshot(QStringLiteral("multi-compact-panel.png"));
    showTradingWindow();
}

QStringList MultiAccountOrderSteps::compactPanelCloseLabels(const QString &shot,
                                                           const std::function<QStringList()> &expected)
{
    MiniInputWidget *panel = showCompactPanel();
    EXPECT_NE(panel, nullptr);
    if (!panel)
        return {};
    clickCentre(panel->findChild<QPushButton *>(QStringLiteral("btnSelect")));
    QStringList labels;
    // The result of the wait is dropped on purpose: at the time limit the last labels read are
    // returned, and the test's comparison reports the difference with both texts.
    waitFor([&] {
        labels = QStringList{panel->buyCloseLabel()->text(), panel->sellCloseLabel()->text()};
        return labels == expected();
    }, kLimitMs);
    ClientRunTypedEntry::screenshot(shot);
    showTradingWindow();
    return labels;
}

void MultiAccountOrderSteps::showTradingWindow()
{
    clickCentre(form.findChild<QPushButton *>(QStringLiteral("btnInput")));
    ASSERT_TRUE(waitFor([&] { return form.inputOrderForm()->isVisible(); }, kLimitMs));
}

ClickPriceInputForm *MultiAccountOrderSteps::openLadder()
{
    // The new window is recognised by the list growing past this count, so it has to be taken
    // before the click.
    const int open = ClickPriceInputForm::openClickPriceWindows.size();
    for (QPushButton *button : form.inputOrderForm()->findChildren<QPushButton *>()) {
        if (button->isVisible() && button->text() == QStringLiteral("点价下单")) {
            ClientInput::clickCentre(button);
            break;
        }
    }
    ClickPriceInputForm *window = nullptr;
    EXPECT_TRUE(waitFor([&] {
        if (ClickPriceInputForm::openClickPriceWindows.size() <= open)
            return false;
        window = ClickPriceInputForm::openClickPriceWindows.last();
        // Visibility alone would be too early: buyFromLadder() works out its click from the rows,
        // which must be there by then.
        return window->isVisible() && window->quoteRegistered && !window->ladder->rows.isEmpty();
    }, kLimitMs));
    return window;
}

void MultiAccountOrderSteps::buyFromLadder(const QString &volume, int sent)
{
    const int before = inserts();
    ClickPriceInputForm *window = openLadder();
    ASSERT_NE(window, nullptr);
    typeInto(window->findChild<QWidget *>(QStringLiteral("spnVolumeInput")), volume);
    const ClickPriceOrderListMainView *view = window->ladder->mainView;
    int bid = -1;
    // Stops at the first row of type 3; `bid` stays -1 if there is none.
    for (int i = 0; i < window->ladder->rows.size() && bid < 0; ++i) {
        if (window->ladder->rows.at(i).rowType == 3)
            bid = i;
    }
    // Catches both a bid that was not found and one scrolled out above the visible rows, where the
    // click would land outside the list.
    ASSERT_GE(bid, view->firstVisibleRow);
    // The point lies 5 pixels inside the column and halfway down the row. With rows starting at
    // 30, a height of 20, first visible row 10 and the bid in row 14, y is 30 + 4 * 20 + 10 = 120.
    const QPoint cell(view->area.left() + 5,
                      view->rowsRect.top() + (bid - view->firstVisibleRow) * view->rowHeight + view->rowHeight / 2);
    confirmOrder();
    QTest::mouseClick(window->ladder, Qt::LeftButton, {}, cell);
    waitForInserts(before + sent);
    ClientRunTypedEntry::screenshot(QStringLiteral("multi-ladder.png"));
    window->close();
}

void MultiAccountOrderSteps::cancelAllFromOrdersPanel(int working)
{
    QTableWidget *orders = ordersTable();
    ASSERT_NE(orders, nullptr);
    // The trader presses once the panel lists every order as working.
    InputOrderPanelWidget *panel = form.inputOrderForm()->orderPanel();
    ASSERT_TRUE(waitFor([&] {
        const QList<LOCOrderModel> &listed = panel->orderList();
        // The number must match exactly. Pressing while fewer are listed could leave the late ones
        // working; the test passes 9, three accounts times three order paths.
        return std::count_if(listed.begin(), listed.end(), &InputOrderPanelWidget::isCancellable) == working;
    }, kLimitMs));
    // Returns right after the press; the test itself waits for the cancellations at the front.
    clickCentre(form.inputOrderForm()->orderPanel()->findChild<QPushButton *>(QStringLiteral("btnAllCancel")));
}

void MultiAccountOrderSteps::clearAll()
{
    ASSERT_TRUE(ClientInput::clickTab(form.inputOrderForm()->tradeInfoTabs(), QStringLiteral("持仓")));
    // Readied before the button is pressed, since the question opens from that press. The step
    // does not wait for the closing orders; the test polls the books until nothing is held.
    onModal<QMessageBox>(
        [](QMessageBox *box) {
            EXPECT_EQ(box->text(), QStringLiteral("是否确定清仓？"));
            for (QAbstractButton *button : box->buttons()) {
                if (box->buttonRole(button) == QMessageBox::AcceptRole)
                    ClientInput::clickCentre(button);
            }
        },
        QDeadlineTimer(kLimitMs));
    clickCentre(form.inputOrderForm()->positionPanel()->findChild<QPushButton *>(QStringLiteral("btnClearStorage")));
}

void MultiAccountOrderSteps::conditionalBuy(const QString &volume, int sent)
{
    const int before = inserts();
    typeEntryVolume(volume);
    onModal<LocalCondOrderConfirmDialog>(
        [](LocalCondOrderConfirmDialog *dialog) {
            auto *compare = dialog->findChild<QComboBox *>(QStringLiteral("condOrderCompareCbx"));
            // One key press moves the list by one entry, so the check that follows is what proves
            // ">=" was reached.
            if (compare->currentText() != QStringLiteral(">="))
                QTest::keyClick(compare, Qt::Key_Down);
            EXPECT_EQ(compare->currentText(), QStringLiteral(">="));
            // A threshold of 1 is far below the 4000 the front trades at in the test, so the
            // condition already holds when the next quote comes.
            typeInto(dialog->findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox")), QStringLiteral("1"));
            ClientRunTypedEntry::screenshot(QStringLiteral("multi-conditional.png"));
            clickCentre(dialog->findChild<QPushButton *>(QStringLiteral("okPtn")));
            // A dialog still open after its OK button has refused the input. Rejecting it ends the
            // modal loop, so the run reports a failure instead of hanging.
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the conditional order was not taken";
                dialog->reject();
            }
        },
        QDeadlineTimer(kLimitMs));
    ASSERT_TRUE(ClientRunTypedEntry::clickAt(entry(), entry()->findChild<QPushButton *>(QStringLiteral("btnAddCond"))));
    waitForInserts(before + sent);
}

void MultiAccountOrderSteps::twapBuy(const QString &volume, int seconds, int sliceMax)
{
    auto *strip = form.inputOrderForm()->findChild<LocalStrategyWidget *>();
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(strip->isVisible());
    // Readied first, because the parameters open as soon as the type is chosen with the Return key
    // further down.
    onModal<straTWapDialog>(
        [seconds, sliceMax](straTWapDialog *dialog) {
            typeInto(dialog->findChild<QSpinBox *>(QStringLiteral("spinBox")), QString::number(seconds));
            typeInto(dialog->findChild<QSpinBox *>(QStringLiteral("spinBox_2")), QStringLiteral("1"));
            typeInto(dialog->findChild<QSpinBox *>(QStringLiteral("spinBox_3")), QString::number(sliceMax));
            typeInto(dialog->findChild<QSpinBox *>(QStringLiteral("spinBox_4")), QStringLiteral("1"));
            ClientRunTypedEntry::screenshot(QStringLiteral("multi-twap.png"));
            clickCentre(dialog->findChild<QPushButton *>(QStringLiteral("pushButton")));
        },
        QDeadlineTimer(kLimitMs));
    // The type chosen from the strip's list (the last entry) opens its
    // parameters; the list takes keys as soon as it shows, a click on an
    // entry only after the double-click time.
    auto *types = strip->findChild<QComboBox *>(QStringLiteral("comboBox"));
    // The End key below picks whatever stands last, so this stops the step if another type has
    // taken that place.
    ASSERT_EQ(types->itemText(types->count() - 1), QStringLiteral("TWAP"));
    clickCentre(types);
    QAbstractItemView *list = types->view();
    ASSERT_TRUE(waitFor([&] { return list->isVisible(); }, kLimitMs));
    QTest::keyClick(list, Qt::Key_End);
    QTest::keyClick(list, Qt::Key_Return);
    // The strip must be checked before the order is entered, as that is what makes the buy a
    // strategy order.
    ASSERT_TRUE(waitFor([&] { return strip->isStrategyChecked(); }, kLimitMs));
    ASSERT_EQ(strip->strategyModel.strategyType, QStringLiteral("TWAP"));

    // At least the first slice of each strategy.
    buyFromEntry(volume, 1);
    // Left on, the strip would turn later entry orders into strategy orders too. The remaining
    // slices may still be on their way at this point; the test waits for the full shares in the
    // books.
    clickCentre(strip->findChild<QCheckBox *>(QStringLiteral("checkBox")));
    ASSERT_FALSE(strip->isStrategyChecked());
}

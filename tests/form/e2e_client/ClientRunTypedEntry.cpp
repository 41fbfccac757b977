/*
 * Types volumes and prices into the order entry by synthetic mouse and keyboard input and checks
 * what the entry answers. Three stages run in order on one entry: refused inputs, an off-tick
 * price, then a price chosen by name. Each stops the run if it failed fatally. The orders sent are
 * observed by calling inserts() again and comparing its size with a count taken before the click.
 * lastOrderClick is shared by the two ordering stages and spaces their clicks.
 */
#include "ClientRunTypedEntry.h"

#include "form/trade/FrameEx.h"
#include "form/trade/NormalInputWidget.h"
#include "form/trade/OrderConfirmDialog.h"
#include "form/trade/OrderSubmissionPlanner.h"
#include "support/ClientInput.h"
#include "support/ModalDialog.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Only guards against a hang.
constexpr int kLimitMs = 90000;

// Reads the line edit nested in the box, so the widget passed must contain one.
QString boxText(QWidget *box)
{
    return box->findChild<QLineEdit *>()->text();
}

} // namespace

// The entry has to be an ancestor of the target, as mapTo needs that to turn the target's centre
// into the entry's coordinates. A null target gives false, so a failed findChild shows up as a
// failed click where the caller checks the result.
bool ClientRunTypedEntry::clickAt(NormalInputWidget *entry, QWidget *target)
{
    if (!target)
        return false;
    // No button is held, so the entry sees a hover and not a drag. The event goes to the entry
    // itself, in its own coordinates.
    QMouseEvent move(QEvent::MouseMove, target->mapTo(entry, target->rect().center()), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(entry, &move);
    return ClientInput::clickCentre(target);
}

void ClientRunTypedEntry::typeThenClick(NormalInputWidget *entry, const Inserts &inserts,
                                        QElapsedTimer &lastOrderClick)
{
    // A fatal assertion returns just from the method it stands in, so the test's state has to be
    // asked after each stage before the next one runs.
    refusals(entry, inserts);
    if (::testing::Test::HasFatalFailure())
        return;
    offTickOrder(entry, inserts, lastOrderClick);
    if (::testing::Test::HasFatalFailure())
        return;
    namedPriceOrder(entry, inserts, lastOrderClick);
}

void ClientRunTypedEntry::typeBoth(NormalInputWidget *entry, const QString &volume, const QString &price)
{
    QWidget *volumeBox = entry->findChild<QWidget *>(QStringLiteral("spnVolumeInput"));
    QWidget *priceBox = entry->findChild<QWidget *>(QStringLiteral("spnPriceInput"));
    ASSERT_TRUE(clickAt(entry, volumeBox));
    ASSERT_TRUE(ClientInput::typeInto(volumeBox, volume));
    ASSERT_TRUE(clickAt(entry, priceBox));
    ASSERT_TRUE(ClientInput::typeInto(priceBox, price));
    // The price box is left for the volume box, as a trader checks it.
    ASSERT_TRUE(clickAt(entry, volumeBox));
    // Compared as text, so that a box which rewrites its content, such as "abc" to nothing, fails
    // here before a button is clicked.
    EXPECT_EQ(boxText(volumeBox), volume);
    EXPECT_EQ(boxText(priceBox), price);
}

// Each case spoils one field and keeps the other valid, so the message can be traced to that
// field. The last two cases share their input and differ in the button, as both ways of ordering
// must refuse 5000 against the upper limit of 4270.
void ClientRunTypedEntry::refusals(NormalInputWidget *entry, const Inserts &inserts)
{
    const struct
    {
        const char *volume;
        const char *price;
        const char *button;
        const char *refusal;
    } cases[] = {
        {"0", "3980", "frmBuyOuter", "委托手数0必须大于0"},
        {"-3", "3980", "frmBuyOuter", "委托手数-3必须大于0"},
        {"", "3980", "frmBuyOuter", "委托手数为空，请输入委托手数"},
        {"abc", "3980", "frmBuyOuter", "委托手数abc不是有效的整数"},
        {"1", "-3", "frmBuyOuter", "委托价格-3必须大于0"},
        {"1", "", "frmBuyOuter", "委托价格为空，请输入委托价格"},
        {"1", "abc", "frmBuyOuter", "委托价格abc不是有效的数字"},
        {"1", "1e20", "frmBuyOuter", "委托价格1e20超出有效范围"},
        {"1", "5000", "frmBuyOuter", "委托价格5000高于涨停价4270"},
        {"1", "5000", "btnAddCond", "委托价格5000高于涨停价4270"},
    };
    // Taken once before the loop, so the comparison at the end covers all the cases together.
    const int sent = inserts().size();
    int shot = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.volume) + " / " + c.price + " / " + c.button);
        typeBoth(entry, QString::fromUtf8(c.volume), QString::fromUtf8(c.price));
        // Declared inside the loop: a message left from the case before cannot satisfy this one's
        // wait.
        QString refusal;
        // Two digits padded with a zero, so the files sort in case order: the third case saves
        // client-entry-refusal-03.png, the tenth client-entry-refusal-10.png.
        const QString name = QStringLiteral("client-entry-refusal-%1.png").arg(++shot, 2, 10, QLatin1Char('0'));
        // Set up before the click, as a modal box can keep the click from returning until it is
        // answered. The text is copied before OK closes the box.
        onModal<QMessageBox>(
            [&refusal, name](QMessageBox *box) {
                refusal = box->text();
                screenshot(name);
                ClientInput::clickCentre(box->button(QMessageBox::Ok));
            },
            QDeadlineTimer(kLimitMs));
        clickAt(entry, entry->findChild<QWidget *>(QString::fromLatin1(c.button)));
        EXPECT_TRUE(waitFor([&] { return !refusal.isEmpty(); }, kLimitMs));
        EXPECT_EQ(refusal, QString::fromUtf8(c.refusal));
        // What was typed stays typed, the message come and gone.
        EXPECT_EQ(boxText(entry->findChild<QWidget *>(QStringLiteral("spnVolumeInput"))), QString::fromUtf8(c.volume));
        EXPECT_EQ(boxText(entry->findChild<QWidget *>(QStringLiteral("spnPriceInput"))), QString::fromUtf8(c.price));
    }
    EXPECT_EQ(inserts().size(), sent);
}

void ClientRunTypedEntry::offTickOrder(NormalInputWidget *entry, const Inserts &inserts,
                                       QElapsedTimer &lastOrderClick)
{
    // Off the tick: the box, the buttons and the confirmation show the price
    // on the nearest tick, and the front gets that price.
    typeBoth(entry, QStringLiteral("1"), QStringLiteral("3970.5"));
    auto *buyPrice = entry->findChild<QLabel *>(QStringLiteral("lblBuyPrice"));
    // 3970.5 lies halfway between 3970 and 3971, and the upper one is expected. Waiting for the
    // label makes sure the rounded price has reached the buttons before the order is clicked.
    ASSERT_TRUE(waitFor([&] { return buyPrice->text() == QStringLiteral("3971"); }, kLimitMs))
        << buyPrice->text().toStdString();
    const int sent = inserts().size();
    const QString confirmed = confirmedBuy(entry, QStringLiteral("client-entry-confirmation.png"), lastOrderClick);
    ASSERT_TRUE(waitFor([&] { return inserts().size() > sent; }, kLimitMs));
    EXPECT_TRUE(confirmed.contains(QStringLiteral("3971"))) << confirmed.toStdString();
    // The list has grown past the earlier count, so its last element is taken as this order.
    const QJsonObject order = inserts().last();
    EXPECT_EQ(order.value("InstrumentID").toString(), QStringLiteral("rb2405"));
    EXPECT_EQ(order.value("LimitPrice").toDouble(), 3971.0);
    EXPECT_EQ(order.value("VolumeTotalOriginal").toInt(), 1);
    EXPECT_EQ(boxText(entry->findChild<QWidget *>(QStringLiteral("spnPriceInput"))), QStringLiteral("3971"));
}

// Uses EXPECT throughout, since an ASSERT returns without a value and cannot stand in a method
// that returns a string. If no dialog was answered the result is empty, and the callers' search
// for the price in it fails.
QString ClientRunTypedEntry::confirmedBuy(NormalInputWidget *entry, const QString &shot, QElapsedTimer &lastOrderClick)
{
    EXPECT_TRUE(waitFor([&] { return lastOrderClick.hasExpired(OrderSubmissionPlanner::kRepeatGuardMs); }, kLimitMs));
    QString confirmed;
    onModal<OrderConfirmDialog>(
        [&confirmed, shot](OrderConfirmDialog *dialog) {
            confirmed = dialog->findChild<QLabel *>(QStringLiteral("lblOrderDetail"))->text();
            screenshot(shot);
            ClientInput::clickCentre(dialog->findChild<QPushButton *>(QStringLiteral("okButton")));
        },
        QDeadlineTimer(kLimitMs));
    clickAt(entry, entry->findChild<FrameEx *>(QStringLiteral("frmBuyOuter")));
    // Restarted after the click has returned, so the next call measures the guard time from here.
    lastOrderClick.start();
    EXPECT_TRUE(waitFor([&] { return !confirmed.isEmpty(); }, kLimitMs));
    return confirmed;
}

void ClientRunTypedEntry::namedPriceOrder(NormalInputWidget *entry, const Inserts &inserts,
                                          QElapsedTimer &lastOrderClick)
{
    // "对手价" from the price-type menu.
    ASSERT_TRUE(clickAt(entry, entry->findChild<QPushButton *>(QStringLiteral("btnPriceInput"))));
    // The menu is looked for among the entry's children by visibility, as it may appear some time
    // after the click.
    QMenu *menu = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QMenu *candidate : entry->findChildren<QMenu *>()) {
            if (candidate->isVisible())
                menu = candidate;
        }
        return menu != nullptr;
    }, kLimitMs));
    QAction *counter = nullptr;
    for (QAction *action : menu->actions())
        counter = action->text() == QStringLiteral("对手价") ? action : counter;
    ASSERT_NE(counter, nullptr);
    // actionGeometry is in the menu's own coordinates, so the click is sent to the menu.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(counter).center());
    QWidget *priceBox = entry->findChild<QWidget *>(QStringLiteral("spnPriceInput"));
    ASSERT_TRUE(waitFor([&] { return boxText(priceBox) == QStringLiteral("对手价"); }, kLimitMs));
    // Into the box, then out of it by the click on "买开".
    ASSERT_TRUE(clickAt(entry, priceBox));
    screenshot(QStringLiteral("client-entry-named-price.png"));
    const int sent = inserts().size();
    const QString confirmed =
        confirmedBuy(entry, QStringLiteral("client-entry-named-price-confirmation.png"), lastOrderClick);
    ASSERT_TRUE(waitFor([&] { return inserts().size() > sent; }, kLimitMs));
    // The order goes at the ask of the click, the one the confirmation
    // offered, never at the last price a box rewrite would have made of it.
    const double price = inserts().last().value("LimitPrice").toDouble();
    // QString::number writes a whole price without decimals, 3971.0 as "3971", which is the form
    // searched for in the confirmation.
    EXPECT_TRUE(confirmed.contains(QString::number(price))) << confirmed.toStdString() << " " << price;
    EXPECT_EQ(boxText(priceBox), QStringLiteral("对手价"));
    EXPECT_EQ(entry->priceType(), 1);
}

void ClientRunTypedEntry::screenshot(const QString &name)
{
    const QString folder = qEnvironmentVariable("VK_CLIENT_RUN_SCREENSHOTS");
    // The variable is both switch and target: unset or empty, nothing is saved and no window is
    // waited for.
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // The box paints once it is exposed.
    if (QWidget *box = QApplication::activeModalWidget()) {
        // If the box is not exposed in time, the test fails and this method returns without a
        // picture.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    }
    QCoreApplication::processEvents();
    // Window 0 stands for the whole screen, so the picture holds the modal box together with the
    // windows around it.
    QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(name));
}

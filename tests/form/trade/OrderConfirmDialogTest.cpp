/*
 * Drives the order confirmation dialog through its widgets and checks what it shows, what it
 * returns and what it remembers. Each test builds a request with request() and item(), passes it
 * to setOrderData, changes ticks, volumes or delays in the account table, and then reads the
 * labels and, once confirmed, resultItems. Confirming also stores each sent account's delay choice
 * in the UserSettingManager singleton, which outlives the dialog. The fixture therefore redirects
 * the settings path before a test body runs and releases the singleton afterwards, so that no test
 * sees the options of another.
 */
#include "form/trade/CheckBoxTableHeaderView.h"
#include "form/trade/OrderConfirmDialog.h"
#include "manager/UserSettingManager.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The name is derived from the id, so id "1" becomes "acc1"; the refusal texts and the sent list
// below rely on that form.
AccountOrderItem item(const QString &id, int volume)
{
    AccountOrderItem result;
    result.accountId = id;
    result.accountName = "acc" + id;
    result.volume = volume;
    return result;
}

// Closable volumes stay empty here. A closing request that needs lots to close must fill
// closableVolumes itself, or its rows are limited to 0.
OrderRequestModel request(QList<AccountOrderItem> items, LOCTradeOffsetType offset = LOCTradeOffsetType_Open)
{
    OrderRequestModel result;
    result.instrumentId = "rb2410";
    result.price = 3500;
    result.direction = LOCTradeDirectionType_Buy;
    result.offset = offset;
    result.items = items;
    return result;
}

class OrderConfirmDialogTest : public ::testing::Test
{
protected:
    // The paths must be set before anything calls UserSettingManager::instance(), because
    // QSettings::setPath has no effect on QSettings objects that already exist.
    void SetUp() override
    {
        // A fatal failure here keeps googletest from running the test body, so no test goes on
        // without its own directory.
        ASSERT_TRUE(configHome.isValid());
        qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configHome.path());
    }
    // Drops the options stored during the test. This runs while configHome still exists, since the
    // fixture's members are destroyed only after TearDown.
    void TearDown() override { UserSettingManager::releaseInstance(); }

    static QTableWidget *table(OrderConfirmDialog &dialog)
    {
        return dialog.findChild<QTableWidget *>("tableAccountConfirm");
    }
    static QString label(OrderConfirmDialog &dialog, const char *name)
    {
        return dialog.findChild<QLabel *>(name)->text();
    }
    // Column 2 holds the volume and column 5 the delay value. The cast yields null where the cell
    // holds another widget, such as the labels of a zero-share row.
    static QSpinBox *spin(OrderConfirmDialog &dialog, int row, int column)
    {
        return qobject_cast<QSpinBox *>(table(dialog)->cellWidget(row, column));
    }
    // Column 4 holds the delay type; its index is what comes back as delayType.
    static QComboBox *combo(OrderConfirmDialog &dialog, int row)
    {
        return qobject_cast<QComboBox *>(table(dialog)->cellWidget(row, 4));
    }
    // Sets the item's state directly, which bypasses mouse handling and item flags. Whether a user
    // can tick a row has to be tested with a real click, as AnAccountOfNoLotIsListedAndNeverSent
    // does.
    static void tick(OrderConfirmDialog &dialog, int row, bool on)
    {
        table(dialog)->item(row, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    // Reads the header's own first check item, not the rows, so a header that falls out of step
    // with its rows is noticed.
    static bool headerTicked(OrderConfirmDialog &dialog)
    {
        auto *header = qobject_cast<CheckBoxTableHeaderView *>(table(dialog)->horizontalHeader());
        return header->checkItems().at(0).checked;
    }

    // Removed from disk together with its contents when the fixture object is destroyed.
    QTemporaryDir configHome;
};

} // namespace

// With no rows there is no unticked one, so the header counts as ticked. Confirming is still
// accepted, but returns no items and stores no options.
TEST_F(OrderConfirmDialogTest, EmptyRequest)
{
    OrderConfirmDialog dialog;
    dialog.setOrderData(request({}));
    EXPECT_EQ(table(dialog)->rowCount(), 0);
    EXPECT_EQ(label(dialog, "lblOrderVolumeTotal"), "共0手");
    EXPECT_TRUE(headerTicked(dialog));
    dialog.okButtonClicked();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.resultItems.isEmpty());
    EXPECT_TRUE(UserSettingManager::instance()->orderInsertOptions.isEmpty());
}

// The label is compared exactly, including the two spaces that stand before the strategy name and
// remain at the end when there is none.
TEST_F(OrderConfirmDialogTest, SummaryLine)
{
    struct Case
    {
        double price;
        int tickDecimals;
        LOCTradeDirectionType direction;
        LOCTradeOffsetType offset;
        bool backhand;
        QString strategy;
        QString text;
    };
    // Prices are rounded to the product's decimals: with 0 decimals 3500.4 gives 3500 and 3500.5
    // gives 3501, with 2 it gives 3500.50. A price of 0 reads as 市价 and 99999999 as a dash. The
    // backhand flag replaces the offset's word, so a Close reads 反手, and ForceClose has no word at
    // all, which leaves its place empty before TWAP.
    const Case cases[] = {
        {3500.4, 0, LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, false, "", "rb2410，3500，买，开仓  "},
        {3500.5, 0, LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, false, "", "rb2410，3501，卖，平仓  "},
        {3500.5, 2, LOCTradeDirectionType_Sell, LOCTradeOffsetType_CloseToday, false, "", "rb2410，3500.50，卖，平今  "},
        {0, 2, LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, false, "", "rb2410，市价，买，开仓  "},
        {99999999, 2, LOCTradeDirectionType_Buy, LOCTradeOffsetType_Open, false, "", "rb2410，-，买，开仓  "},
        {3500, 0, LOCTradeDirectionType_Sell, LOCTradeOffsetType_Close, true, "", "rb2410，3500，卖，反手  "},
        {3500, 0, LOCTradeDirectionType_Buy, LOCTradeOffsetType_ForceClose, false, "TWAP", "rb2410，3500，买，  TWAP"},
    };
    for (const Case &c : cases) {
        OrderRequestModel r = request({});
        r.price = c.price;
        r.product.tickDecimals = quint8(c.tickDecimals);
        r.direction = c.direction;
        r.offset = c.offset;
        r.backhand = c.backhand;
        r.strategyName = c.strategy;
        OrderConfirmDialog dialog;
        dialog.setOrderData(r);
        EXPECT_EQ(label(dialog, "lblOrderDetail"), c.text);
    }
}

// Checks the volume box, the range text and the returned volume together, because all of them
// follow from the offset, the backhand flag and the closable lots.
TEST_F(OrderConfirmDialogTest, VolumeRangePerRow)
{
    struct Case
    {
        LOCTradeOffsetType offset;
        bool backhand;
        int closable;
        int requested;
        int value;
        int minimum;
        int maximum;
        bool enabled;
        QString closableText;
    };
    // A close starts at the smaller of requested and closable: 8 asked with 5 closable gives 5,
    // while 2 asked stays 2, and the range is 0 to 5. Backhand pins the row to the whole closable
    // volume, so 1 asked with 3 closable becomes a disabled 3. An open ignores closable lots and
    // has a maximum of at least 1000.
    const Case cases[] = {
        {LOCTradeOffsetType_Close, false, 5, 8, 5, 0, 5, true, "0～5手"},
        {LOCTradeOffsetType_Close, false, 5, 2, 2, 0, 5, true, "0～5手"},
        {LOCTradeOffsetType_CloseToday, false, 0, 2, 0, 0, 0, true, "0～0手"},
        {LOCTradeOffsetType_Close, true, 3, 1, 3, 3, 3, false, "3～3手"},
        {LOCTradeOffsetType_Close, true, 0, 1, 0, 0, 0, false, "0～0手"},
        {LOCTradeOffsetType_Open, false, 0, 7, 7, 0, 1000, true, ""},
        // The range reaches the requested volume, so nothing is cut silently.
        {LOCTradeOffsetType_Open, false, 0, 1500, 1500, 0, 1500, true, ""},
    };
    for (const Case &c : cases) {
        OrderRequestModel r = request({item("1", c.requested)}, c.offset);
        r.backhand = c.backhand;
        // Opening rows get no closable entry, and their range text is expected to be empty.
        if (c.offset != LOCTradeOffsetType_Open)
            r.closableVolumes = {AccountClosableVolume{"1", c.closable}};
        OrderConfirmDialog dialog;
        dialog.setOrderData(r);
        QSpinBox *volume = spin(dialog, 0, 2);
        EXPECT_EQ(volume->value(), c.value) << c.closable << " " << c.requested;
        EXPECT_EQ(volume->minimum(), c.minimum);
        EXPECT_EQ(volume->maximum(), c.maximum);
        EXPECT_EQ(volume->isEnabled(), c.enabled);
        EXPECT_EQ(qobject_cast<QLabel *>(table(dialog)->cellWidget(0, 3))->text(), c.closableText);
        dialog.okButtonClicked();
        // A ticked row is returned even when its volume is 0, so callers can receive items of 0
        // lots.
        ASSERT_EQ(dialog.resultItems.size(), 1);
        EXPECT_EQ(dialog.resultItems.at(0).volume, c.value);
    }
}

// An account missing from closableVolumes is treated as having nothing to close, not as unlimited:
// the second row asks for 4 and still gets a maximum of 0.
TEST_F(OrderConfirmDialogTest, CloseWithoutClosableEntryClosesNothing)
{
    OrderConfirmDialog dialog;
    dialog.setOrderData(request({item("1", 4), item("2", 4)}, LOCTradeOffsetType_Close));
    EXPECT_EQ(spin(dialog, 1, 2)->maximum(), 0);
}

// Follows one dialog through a series of changes, each step building on the state left by the one
// before. The total starts at 2 + 3 + 4 = 9.
TEST_F(OrderConfirmDialogTest, TicksHeaderAndTotal)
{
    OrderConfirmDialog dialog;
    dialog.setOrderData(request({item("1", 2), item("2", 3), item("3", 4)}));
    auto *header = qobject_cast<CheckBoxTableHeaderView *>(table(dialog)->horizontalHeader());
    EXPECT_EQ(label(dialog, "lblOrderVolumeTotal"), "共9手");

    tick(dialog, 1, false);
    EXPECT_FALSE(headerTicked(dialog));
    // Unticked rows still count.
    EXPECT_EQ(label(dialog, "lblOrderVolumeTotal"), "共9手");
    // The row is unticked at this point, yet its edit moves the total: 2 + 10 + 4 = 16.
    spin(dialog, 1, 2)->setValue(10);
    EXPECT_EQ(label(dialog, "lblOrderVolumeTotal"), "共16手");
    // Row 0 is unticked before row 1 is ticked again, so one row stays off throughout. The header
    // must not come back on just because some row was ticked.
    tick(dialog, 0, false);
    tick(dialog, 1, true);
    EXPECT_FALSE(headerTicked(dialog));
    tick(dialog, 0, true);
    EXPECT_TRUE(headerTicked(dialog));

    // The header box as a user clicks it.
    emit header->checkStatusChanged(0, false);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(table(dialog)->item(row, 0)->checkState(), Qt::Unchecked);
    emit header->checkStatusChanged(0, true);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(table(dialog)->item(row, 0)->checkState(), Qt::Checked);
    EXPECT_TRUE(headerTicked(dialog));

    // Only ticked rows are returned and have their delay options stored, so both lists end with 2
    // entries. Row 1 comes back with the edited volume of 10.
    tick(dialog, 2, false);
    dialog.okButtonClicked();
    ASSERT_EQ(dialog.resultItems.size(), 2);
    EXPECT_EQ(dialog.resultItems.at(0).accountId, "1");
    EXPECT_EQ(dialog.resultItems.at(1).accountId, "2");
    EXPECT_EQ(dialog.resultItems.at(1).volume, 10);
    EXPECT_EQ(UserSettingManager::instance()->orderInsertOptions.size(), 2);
}

// An account whose ratio share is 0 lots is listed by name after the rows
// that order, unticked, and no click, no select-all and no 确定 sends it.
TEST_F(OrderConfirmDialogTest, AnAccountOfNoLotIsListedAndNeverSent)
{
    OrderRequestModel zeroShare = request({item("1", 2), item("2", 4)});
    // These accounts are given by name only; they have no AccountOrderItem and hence no volume or
    // delay to edit.
    zeroShare.zeroShareAccounts = QStringList{"acc3"};
    OrderConfirmDialog dialog;
    dialog.setOrderData(zeroShare);
    // The dialog has to be laid out before visualItemRect and the mouse clicks below can refer to
    // real positions.
    dialog.show();
    QTableWidget *rows = table(dialog);
    ASSERT_EQ(rows->rowCount(), 3);
    // The row carries plain labels where the others have a spin box and a combo box, so there is
    // nothing in it to edit.
    EXPECT_EQ(qobject_cast<QLabel *>(rows->cellWidget(2, 1))->text(), "acc3");
    EXPECT_EQ(qobject_cast<QLabel *>(rows->cellWidget(2, 2))->text(), "0");
    EXPECT_EQ(qobject_cast<QLabel *>(rows->cellWidget(2, 4))->text(), "按比例计算为0手，不下单");
    EXPECT_EQ(rows->item(2, 0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(label(dialog, "lblOrderVolumeTotal"), "共6手");
    // The header leaves the zero-share row out of account; otherwise it could not be ticked while
    // such a row is listed.
    EXPECT_TRUE(headerTicked(dialog));

    // A click on a row's check box, as on the first row's, which it unticks.
    const auto clickCheck = [rows](int row) {
        // Asks the style where the check box lies within the cell, since a click elsewhere in the
        // cell would not toggle it.
        const QRect cell = rows->visualItemRect(rows->item(row, 0));
        QStyleOptionViewItem option;
        option.initFrom(rows->viewport());
        option.rect = cell;
        // Without this feature flag the style reserves no room for a check box, and the click
        // would have no proper target.
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = rows->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, rows);
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, box.center());
    };
    // The click on an ordinary row proves that the helper really hits the box. Without that proof,
    // the unchanged state of row 2 would show nothing. The second click restores row 0.
    clickCheck(0);
    ASSERT_EQ(rows->item(0, 0)->checkState(), Qt::Unchecked);
    clickCheck(0);
    clickCheck(2);
    EXPECT_EQ(rows->item(2, 0)->checkState(), Qt::Unchecked);
    auto *header = qobject_cast<CheckBoxTableHeaderView *>(rows->horizontalHeader());
    // Goes through both directions, so select-all has rows to tick again while row 2 must stay
    // unticked.
    emit header->checkStatusChanged(0, false);
    emit header->checkStatusChanged(0, true);
    EXPECT_EQ(rows->item(2, 0)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(headerTicked(dialog));

    QTest::mouseClick(dialog.findChild<QPushButton *>("okButton"), Qt::LeftButton);
    QStringList sent;
    for (const AccountOrderItem &kept : dialog.resultItems)
        sent << QString("%1 %2").arg(kept.accountName).arg(kept.volume);
    EXPECT_EQ(sent, QStringList({"acc1 2", "acc2 4"}));
}

// The three dialogs run in sequence and share only the stored options. Each one is destroyed
// before the next is built, so whatever carries over went through UserSettingManager.
TEST_F(OrderConfirmDialogTest, StoredDelaysCarryToTheNextConfirmation)
{
    {
        OrderConfirmDialog dialog;
        dialog.setOrderData(request({item("1", 1), item("2", 1)}));
        // Delay type 0 sends at once, so the value box is disabled until another type is chosen.
        EXPECT_FALSE(spin(dialog, 0, 5)->isEnabled());
        combo(dialog, 0)->setCurrentIndex(1);
        EXPECT_TRUE(spin(dialog, 0, 5)->isEnabled());
        spin(dialog, 0, 5)->setValue(30);
        // A typed delay with "立即下单" is returned as typed, with type 0.
        combo(dialog, 1)->setCurrentIndex(2);
        // The value has to be set while type 2 keeps the box enabled; going back to type 0
        // disables the box but keeps the 12.
        spin(dialog, 1, 5)->setValue(12);
        combo(dialog, 1)->setCurrentIndex(0);
        EXPECT_FALSE(spin(dialog, 1, 5)->isEnabled());
        dialog.okButtonClicked();
        ASSERT_EQ(dialog.resultItems.size(), 2);
        EXPECT_EQ(dialog.resultItems.at(0).delayType, 1);
        EXPECT_EQ(dialog.resultItems.at(0).delayValue, 30);
        EXPECT_EQ(dialog.resultItems.at(1).delayType, 0);
        EXPECT_EQ(dialog.resultItems.at(1).delayValue, 12);
    }
    {
        OrderConfirmDialog dialog;
        dialog.setOrderData(request({item("1", 1)}));
        // Account 1's type 1 and value 30 are filled in from the store, and the value box is
        // enabled to match. This dialog is not confirmed, so the store stays as it was.
        EXPECT_EQ(combo(dialog, 0)->currentText(), "指定时间后");
        EXPECT_EQ(spin(dialog, 0, 5)->value(), 30);
        EXPECT_TRUE(spin(dialog, 0, 5)->isEnabled());
    }
    {
        // A strategy offers only "立即下单" and ignores the stored delay.
        OrderRequestModel r = request({item("1", 1)});
        r.strategyName = "TWAP";
        OrderConfirmDialog dialog;
        dialog.setOrderData(r);
        EXPECT_EQ(combo(dialog, 0)->count(), 1);
        EXPECT_EQ(spin(dialog, 0, 5)->value(), 0);
        dialog.okButtonClicked();
        const auto &options = UserSettingManager::instance()->orderInsertOptions;
        // Confirming overwrites account 1's entry instead of adding another, with its delay going
        // from 30 to 0. Account 2's entry from the first dialog remains, hence 2.
        ASSERT_EQ(options.size(), 2);
        EXPECT_EQ(options.at(0).delayType, 0);
        EXPECT_EQ(options.at(0).delay, 0);
    }
}

// Reset acts on the stored options at once, so rejecting the dialog afterwards does not bring them
// back.
TEST_F(OrderConfirmDialogTest, ResetRemovesTheRequestsOptionsEvenWhenCancelled)
{
    // Each entry is account id, name, delay type and delay. Account 9 is not part of the request,
    // so its entry must survive the reset.
    UserSettingManager::instance()->setUserOrderInsertOption({{"1", "acc1", 1, 30}, {"9", "acc9", 2, 5}});
    OrderConfirmDialog dialog;
    dialog.setOrderData(request({item("1", 1)}));
    spin(dialog, 0, 2)->setValue(6);
    tick(dialog, 0, false);
    EXPECT_EQ(combo(dialog, 0)->currentIndex(), 1);
    dialog.resetButtonClicked();
    EXPECT_EQ(combo(dialog, 0)->currentIndex(), 0);
    EXPECT_EQ(spin(dialog, 0, 5)->value(), 0);
    EXPECT_FALSE(spin(dialog, 0, 5)->isEnabled());
    // Volumes and ticks stay.
    EXPECT_EQ(spin(dialog, 0, 2)->value(), 6);
    EXPECT_EQ(table(dialog)->item(0, 0)->checkState(), Qt::Unchecked);
    dialog.reject();
    const auto &options = UserSettingManager::instance()->orderInsertOptions;
    ASSERT_EQ(options.size(), 1);
    EXPECT_EQ(options.at(0).accountId, "9");
}

namespace {

// A row's volume and delay typed, then a click into the other row's volume
// and on 确定: taken as typed within the box's range, or refused naming the
// account's field with the dialog open. acc1 closes at most 3.
TEST_F(OrderConfirmDialogTest, TypedRowsAreTakenOrRefusedNamingTheField)
{
    // A null refusal marks input that is accepted, and volume is then the expected result. 0 is
    // inside the range and goes through; an empty field is refused, not read as 0.
    const struct {
        int column;
        const char *keys;
        const char *refusal;
        int volume;
    } cases[] = {
        {2, "5", "参数错误|账户acc1委托手数5必须在0到3之间", 0},
        {2, "", "参数错误|账户acc1委托手数为空，请输入账户acc1委托手数", 0},
        {2, "abc", "参数错误|账户acc1委托手数abc不是有效的整数", 0},
        {2, "-1", "参数错误|账户acc1委托手数-1必须在0到3之间", 0},
        {2, "2", nullptr, 2},
        {2, "0", nullptr, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        OrderRequestModel r = request({item("1", 3), item("2", 1)}, LOCTradeOffsetType_Close);
        r.closableVolumes = {AccountClosableVolume{"1", 3}, AccountClosableVolume{"2", 1}};
        OrderConfirmDialog dialog;
        QStringList refusals;
        // Collects the messages instead of showing them, so a refusal can be compared and no
        // message box waits for a user.
        dialog.showMessage = [&](const QString &title, const QString &text) { refusals << title + "|" + text; };
        dialog.setOrderData(r);
        dialog.show();
        // Focus moves between the editors only in an active window, and the test depends on the
        // first box losing it.
        QApplication::setActiveWindow(&dialog);
        QLineEdit *editor = spin(dialog, 0, c.column)->findChild<QLineEdit *>();
        QTest::mouseClick(editor, Qt::LeftButton);
        // Selects and deletes the existing text first, so the case with no keys leaves the field
        // truly empty.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, QString::fromUtf8(c.keys));
        // Moves the focus away before confirming. A Qt spin box by default replaces unacceptable
        // text when it loses focus; here the typed text must stay, so that the refusal can quote
        // it.
        QTest::mouseClick(spin(dialog, 1, 2)->findChild<QLineEdit *>(), Qt::LeftButton);
        QTest::mouseClick(dialog.findChild<QPushButton *>("okButton"), Qt::LeftButton);
        EXPECT_EQ(editor->text().toStdString(), c.keys);
        if (c.refusal) {
            EXPECT_EQ(refusals.join(' ').toStdString(), c.refusal);
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            EXPECT_TRUE(dialog.resultItems.isEmpty());
            continue;
        }
        EXPECT_TRUE(refusals.isEmpty()) << refusals.join(' ').toStdString();
        ASSERT_EQ(dialog.resultItems.size(), 2);
        EXPECT_EQ(dialog.resultItems.at(0).volume, c.volume);
        // The second row adds its 1 lot, so 2 typed in the first row shows a total of 3.
        EXPECT_EQ(label(dialog, "lblOrderVolumeTotal").toStdString(), "共" + std::to_string(c.volume + 1) + "手");
    }
}

} // namespace

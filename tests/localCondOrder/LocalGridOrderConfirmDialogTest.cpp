/*
 * Opens the grid order dialog, works its real widgets and checks the texts shown, the grids stored
 * and the message boxes raised. A dialog is built either from an order, which adds a grid per
 * account, or from a stored grid, which it modifies. Widgets are fetched by object name, and the
 * clicks on OK or cancel happen in the callback given to run, whose return value is the dialog
 * result. Stored grids are read back through the fixture's grid, mostly compared as one line of
 * text, while messages collects the boxes as "title|text".
 */
#include "CondOrderDialogFixture.h"
#include "TypedEntry.h"

#include "db/ShortBusyWait.h"
#include "db/SqliteFile.h"

#include "form/trade/DoubleSpinBoxPriceEx.h"
#include "localCondOrder/LocalGridOrderConfirmDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

namespace {

// The two accounts carry different figures, 1.0 and 2.0, so the label test can tell them apart as
// A(1) and B(2).
OrderInputModel entered(const char *instrument)
{
    OrderInputModel order;
    order.instrumentId = QString::fromLatin1(instrument);
    order.volume = 2;
    order.accounts = {{QStringLiteral("1"), QStringLiteral("A"), 1.0}, {QStringLiteral("2"), QStringLiteral("B"), 2.0}};
    return order;
}

// Joins nine fields with commas so that one comparison covers them and a failure prints the whole
// grid. The id and isNowOrder are not included; a test that depends on them has to check them
// itself.
QString gridText(const GridCondModel &grid)
{
    // The three strings are filled in a single pass, so a percent sign in one is not read as a
    // marker for another. Each later arg fills the lowest marker left, so the calls must stay in
    // the order of the format.
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9")
        .arg(grid.accountId, grid.accountName, grid.instrumentid)
        .arg(grid.triggerPriceType)
        .arg(grid.isAllTraded)
        .arg(grid.buyParam)
        .arg(grid.sellParam)
        .arg(grid.cycleNum)
        .arg(grid.isStart);
}

} // namespace

using LocalGridOrderConfirmDialogTest = CondOrderDialogTest;

TEST_F(LocalGridOrderConfirmDialogTest, NewGridShowsTheOrderAndItsDefaults)
{
    LocalGridOrderConfirmDialog dialog(entered("rb2405"), nullptr, services());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("新增网格单"));
    EXPECT_EQ(dialog.size(), QSize(504, 329));
    EXPECT_EQ(child<QLabel>(dialog, "label")->text(), QStringLiteral("合约：rb2405 账号：A(1)、B(2)"));
    EXPECT_EQ(child<QTabWidget>(dialog, "tabWidget")->tabText(0), QStringLiteral("网格单"));
    EXPECT_EQ(child<QSpinBox>(dialog, "spnBuyParam")->value(), 1);
    EXPECT_EQ(child<QSpinBox>(dialog, "spnSellParam")->value(), 1);
    EXPECT_EQ(child<QSpinBox>(dialog, "spnSellParam")->maximum(), 99);
    EXPECT_EQ(child<QComboBox>(dialog, "rbTriggerPriceType")->currentText(), QStringLiteral("成交价"));
    EXPECT_TRUE(child<QComboBox>(dialog, "rbTriggerPriceType")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(dialog, "cbAllTraded")->isChecked());
    auto *cycles = child<DoubleSpinBoxPriceEx>(dialog, "spnCycleNum");
    EXPECT_EQ(cycles->text(), QStringLiteral("连续"));
    EXPECT_DOUBLE_EQ(cycles->maximum(), 99.99);
    // The dialog has not been shown here, so isVisible would be false for every child. isHidden is
    // true only for a widget that was hidden explicitly.
    EXPECT_TRUE(child<QCheckBox>(dialog, "cbNowOrder")->isHidden());
    EXPECT_TRUE(child<QLabel>(dialog, "label_13")->isHidden());
    EXPECT_EQ(child<QLabel>(dialog, "label_8")->text(),
              QStringLiteral("说明：“网格单”需保持本软件登录状态，关闭、断开软件将导致网格下单失败。"));
}

// Checks both directions of the cycle box's conversion: "连续" stands for 0, and other values are
// written without padding, 12 as "12" and 3.7 as "3.7".
TEST_F(LocalGridOrderConfirmDialogTest, CycleBoxText)
{
    LocalGridOrderConfirmDialog dialog(entered("rb2405"), nullptr, services());
    bool ok = false;
    EXPECT_DOUBLE_EQ(dialog.valueFromText(QStringLiteral("连续"), &ok), 0);
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(dialog.valueFromText(QStringLiteral("12"), &ok), 12);
    EXPECT_TRUE(ok);
    // ok is still true from the call before, so a false here must have been set by this call. The
    // number returned for unreadable text is not checked.
    dialog.valueFromText(QStringLiteral("abc"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(dialog.textFromValue(0), QStringLiteral("连续"));
    EXPECT_EQ(dialog.textFromValue(3.7), QStringLiteral("3.7"));
    EXPECT_EQ(dialog.textFromValue(12), QStringLiteral("12"));
}

// One grid per account with the same parameters; an account that already
// has a grid on the instrument is refused with a box and the rest go on.
TEST_F(LocalGridOrderConfirmDialogTest, NewGridPerAccountAndDuplicates)
{
    GridCondModel existing;
    existing.accountId = QStringLiteral("1");
    existing.accountName = QStringLiteral("A");
    existing.instrumentid = QStringLiteral("rb2405");
    // This takes account 1's place on rb2405 before the dialog opens, so account 1 is refused and
    // account 2 is not.
    ASSERT_TRUE(grid->addGridCondInfo(existing));

    LocalGridOrderConfirmDialog dialog(entered("rb2405"), nullptr, services());
    const int result = CondOrderDialogTest::run(dialog, [&] {
        child<QSpinBox>(dialog, "spnBuyParam")->setValue(4);
        child<QSpinBox>(dialog, "spnSellParam")->setValue(3);
        child<QComboBox>(dialog, "rbTriggerPriceType")->setCurrentIndex(1);
        child<QCheckBox>(dialog, "cbAllTraded")->setChecked(true);
        auto *cycles = child<DoubleSpinBoxPriceEx>(dialog, "spnCycleNum");
        // Selecting first makes the keys replace the "连续" already in the box instead of being
        // added to it.
        cycles->selectAll();
        QTest::keyClicks(cycles, QStringLiteral("3.7"));
        child<QPushButton>(dialog, "okPtn")->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(messages, QStringList{QStringLiteral("错误|账号A合约rb2405不能重复添加")});
    const QList<GridCondModel> grids = grid->gridConds();
    ASSERT_EQ(grids.size(), 2);
    // Account 2 gets the entered values: price type 1, fill whole 1, buy 4, sell 3, then cycles 3
    // because the typed 3.7 loses its fraction, and 0 for not started.
    EXPECT_EQ(gridText(grids[1]), QStringLiteral("2,B,rb2405,1,1,4,3,3,0"));
    EXPECT_GT(grids[1].id, grids[0].id);
}

// With nothing changed in the dialog, both accounts get the default parameters, and the grids are
// stored in the order of the accounts. The default "连续" is stored as 0 cycles.
TEST_F(LocalGridOrderConfirmDialogTest, NewGridForTwoAccounts)
{
    LocalGridOrderConfirmDialog dialog(entered("m2405"), nullptr, services());
    CondOrderDialogTest::run(dialog, [&] { child<QPushButton>(dialog, "okPtn")->click(); });
    const QList<GridCondModel> grids = grid->gridConds();
    ASSERT_EQ(grids.size(), 2);
    EXPECT_EQ(gridText(grids[0]), QStringLiteral("1,A,m2405,0,0,1,1,0,0"));
    EXPECT_EQ(gridText(grids[1]), QStringLiteral("2,B,m2405,0,0,1,1,0,0"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(LocalGridOrderConfirmDialogTest, CombinationFillsWholeAtTheOrderPrice)
{
    // Only the instrument is set and the grid is never stored, so the forced choices checked below
    // have to come from the combination's name, in both constructors.
    GridCondModel stored;
    stored.instrumentid = QStringLiteral("SP m2405&m2409");
    LocalGridOrderConfirmDialog created(entered("SP m2405&m2409"), nullptr, services());
    LocalGridOrderConfirmDialog modified(stored, nullptr, services());
    for (LocalGridOrderConfirmDialog *dialog : {&created, &modified}) {
        EXPECT_TRUE(child<QCheckBox>(*dialog, "cbAllTraded")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(*dialog, "cbAllTraded")->isEnabled());
        EXPECT_EQ(child<QComboBox>(*dialog, "rbTriggerPriceType")->currentIndex(), 1);
        EXPECT_FALSE(child<QComboBox>(*dialog, "rbTriggerPriceType")->isEnabled());
    }
}

// Modifying changes the five parameters only; a refused change is said.
TEST_F(LocalGridOrderConfirmDialogTest, ModifyKeepsTheGridAndSaysWhenRefused)
{
    GridCondModel stored;
    stored.accountId = QStringLiteral("2");
    stored.accountName = QStringLiteral("B");
    stored.instrumentid = QStringLiteral("rb2405");
    stored.buyParam = 5;
    stored.sellParam = 6;
    stored.cycleNum = 2;
    stored.triggerPriceType = 1;
    // Set to a known value to show that modifying carries it through, as it is not among the
    // parameters changed.
    stored.isNowOrder = true;
    ASSERT_TRUE(grid->addGridCondInfo(stored));
    // Reads the grid back to get the id the store gave it; the modification finds its grid by that
    // id.
    stored = grid->gridConds().constFirst();

    LocalGridOrderConfirmDialog dialog(stored, nullptr, services());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("网格单修改"));
    EXPECT_EQ(child<QLabel>(dialog, "label")->text(), QStringLiteral("合约：rb2405"));
    EXPECT_EQ(child<QSpinBox>(dialog, "spnBuyParam")->value(), 5);
    EXPECT_EQ(child<QComboBox>(dialog, "rbTriggerPriceType")->currentIndex(), 1);
    EXPECT_EQ(child<DoubleSpinBoxPriceEx>(dialog, "spnCycleNum")->text(), QStringLiteral("2"));
    EXPECT_EQ(CondOrderDialogTest::run(dialog, [&] {
                  child<QSpinBox>(dialog, "spnSellParam")->setValue(9);
                  child<DoubleSpinBoxPriceEx>(dialog, "spnCycleNum")->setValue(0);
                  child<QPushButton>(dialog, "okPtn")->click();
              }),
              QDialog::Accepted);
    ASSERT_EQ(grid->gridConds().size(), 1);
    const GridCondModel changed = grid->gridConds().constFirst();
    EXPECT_EQ(changed.id, stored.id);
    // Sell goes from 6 to 9 and cycles from 2 to 0, while buy 5 and price type 1 stay as loaded.
    EXPECT_EQ(gridText(changed), QStringLiteral("2,B,rb2405,1,0,5,9,0,0"));
    EXPECT_TRUE(changed.isNowOrder);
    EXPECT_TRUE(messages.isEmpty());

    GridCondModel gone = stored;
    // No stored grid has this id, so the change is refused. The dialog still closes as accepted,
    // which leaves the message box as the only sign of the failure.
    gone.id = 999;
    LocalGridOrderConfirmDialog refused(gone, nullptr, services());
    EXPECT_EQ(CondOrderDialogTest::run(refused, [&] { child<QPushButton>(refused, "okPtn")->click(); }),
              QDialog::Accepted);
    EXPECT_EQ(messages, QStringList{QStringLiteral("错误|网格单修改失败！")});
}

// pushButton_2 is the cancel button: it closes the dialog as rejected and no grid is stored.
TEST_F(LocalGridOrderConfirmDialogTest, CancelChangesNothing)
{
    LocalGridOrderConfirmDialog dialog(entered("rb2405"), nullptr, services());
    EXPECT_EQ(CondOrderDialogTest::run(dialog, [&] { child<QPushButton>(dialog, "pushButton_2")->click(); }),
              QDialog::Rejected);
    EXPECT_TRUE(grid->gridConds().isEmpty());
}

// The cycle count is what the trader typed ("连续" or 0 for no limit), or
// "确认" is refused naming the field: a typed "-5" never becomes "连续".
TEST_F(LocalGridOrderConfirmDialogTest, TypedCycleCountIsTakenOrRefused)
{
    // A null refusal marks input that is accepted, and cycles is compared only for those rows.
    // Where refusal is set, it is the complete expected box, title included.
    const struct {
        const char *keys;
        const char *refusal;
        int cycles;
    } cases[] = {
        {"4", nullptr, 4},
        {"0", nullptr, 0},
        {"连续", nullptr, 0},
        {"-3", "参数错误|循环次数-3必须是0到99之间的数（0为连续）", 0},
        {"", "参数错误|循环次数必须是0到99之间的数（0为连续）", 0},
        {"abc", "参数错误|循环次数abc必须是0到99之间的数（0为连续）", 0},
        {"1e20", "参数错误|循环次数1e20必须是0到99之间的数（0为连续）", 0},
        // Typed text is shown as typed, never read as a place for a figure.
        {"%2", "参数错误|循环次数%2必须是0到99之间的数（0为连续）", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        messages.clear();
        // An accepted row leaves grids for both accounts on rb2405. Unless they are deleted, the
        // next row would be refused as a duplicate rather than judged on its typed text.
        for (const GridCondModel &stored : grid->gridConds())
            ASSERT_TRUE(grid->deleteGridCondInfo(stored.id));
        LocalGridOrderConfirmDialog dialog(entered("rb2405"), nullptr, services());
        auto *cycles = child<DoubleSpinBoxPriceEx>(dialog, "spnCycleNum");
        QString shown;
        bool openAfterOk = false;
        const int result = CondOrderDialogTest::run(dialog, [&] {
            shown = typeAndClick(cycles, QString::fromUtf8(c.keys), child<QPushButton>(dialog, "okPtn"),
                                 {child<QSpinBox>(dialog, "spnBuyParam"), child<QSpinBox>(dialog, "spnSellParam")});
            // Must be read inside the callback, since the dialog is closed by the time run
            // returns.
            openAfterOk = dialog.isVisible();
        });
        // What was typed stays typed, whatever took the focus.
        EXPECT_EQ(shown.toStdString(), c.keys);
        const QList<GridCondModel> grids = grid->gridConds();
        if (c.refusal) {
            EXPECT_EQ(messages.join('|').toStdString(), c.refusal);
            EXPECT_TRUE(openAfterOk);
            // The dialog was still open after the click, so this result comes from closing it
            // later, not from OK.
            EXPECT_EQ(result, QDialog::Rejected);
            EXPECT_TRUE(grids.isEmpty());
            continue;
        }
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        EXPECT_EQ(result, QDialog::Accepted);
        ASSERT_EQ(grids.size(), 2);
        EXPECT_EQ(grids[0].cycleNum, c.cycles);
    }
}

// A grid for three accounts while another program holds the database is one
// action: one busy wait, the other two refused at once with the same words;
// each account's box keeps the dialog's text and says what held it.
TEST_F(LocalGridOrderConfirmDialogTest, GridsForThreeAccountsWaitOnceOnAHeldDatabase)
{
    OrderInputModel order = entered("rb2405");
    order.accounts.append({QStringLiteral("3"), QStringLiteral("C"), 1.0});
    ShortBusyWait shortWait;
    SqliteFile holder(databasePath());
    // An exclusive transaction takes its lock at once, not at the first write, so the database is
    // already held when OK is clicked. exec returns an empty string on success.
    ASSERT_EQ(holder.exec(QStringLiteral("BEGIN EXCLUSIVE")), QString());
    // The counters belong to the shared store and may not start at zero, so the test compares
    // differences.
    const LocalStore::Counts before = LocalStore::instance()->counts();
    LocalGridOrderConfirmDialog dialog(order, nullptr, services());
    const int result = CondOrderDialogTest::run(dialog, [&] {
        child<QPushButton>(dialog, "okPtn")->click();
        EXPECT_EQ(child<QPushButton>(dialog, "okPtn")->text(), QStringLiteral("正在保存..."));
    });
    EXPECT_EQ(result, QDialog::Accepted);
    const QString refused = QStringLiteral("错误|网格单添加失败！本地数据库正被其他程序占用，请关闭占用它的程序后重试");
    EXPECT_EQ(messages, (QStringList{refused, refused, refused}));
    const LocalStore::Counts after = LocalStore::instance()->counts();
    // The three refusals split into one that was tried and waited, and two refused untried. The
    // untried ones are counted apart, so refused rises by 1, not 3.
    EXPECT_EQ(after.refused - before.refused, 1u);
    EXPECT_EQ(after.refusedUntried - before.refusedUntried, 2u);
    // Ends the holder's transaction before the list is read, leaving the database unlocked and
    // unchanged by it.
    ASSERT_EQ(holder.exec(QStringLiteral("ROLLBACK")), QString());
    EXPECT_TRUE(grid->gridConds().isEmpty());
}

/*
 * Drives the automatic stop settings dialog through its own widgets over a running engine with a
 * test database, and compares three places: the rows of the table, the settings the engine holds
 * and the row stored in the database. A test opens a dialog, fills its editors, presses a button
 * by its object name and, when it saves, waits for the engine's answer, because a save is answered
 * later from the engine's thread. Box texts land in a list of the fixture instead of on the
 * screen, so a refusal is read there. The engine has to run before a dialog is opened and has to
 * be gone before the base fixture is torn down.
 */
#include "localCondOrder/LocalAutoStopLossDialog.h"
#include "localCondOrder/manager/AutoStopSave.h"

#include "db/LocalDbTest.h"
#include "db/UnreadableTable.h"
#include "localCondOrder/manager/LocalAutoStopLossManager.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"
#include "support/SqliteTool.h"
#include "support/ThreadHold.h"
#include "support/WaitFor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

// A widget of the dialog's form by its object name.
template <class T>
T *part(const LocalAutoStopLossDialog &dialog, const char *name)
{
    // The lookup needs only a const dialog yet yields a widget that can be changed. A wrong name
    // or type gives null, which is recorded here with the name but does not stop the test, and
    // callers use the result at once: the name must exist in the form with exactly a type that
    // casts to T.
    T *widget = dialog.findChild<T *>(QLatin1String(name));
    EXPECT_TRUE(widget) << name;
    return widget;
}

QTableWidget *table(const LocalAutoStopLossDialog &dialog)
{
    return part<QTableWidget>(dialog, "tableWidget");
}

void press(const LocalAutoStopLossDialog &dialog, const char *button)
{
    // click() works on a dialog that was never shown and moves no focus; on a disabled button it
    // does nothing. Tests that depend on focus use mouse events instead.
    part<QPushButton>(dialog, button)->click();
}

} // namespace

// The dialog over a started automatic stop engine with its own database and
// reference data (product rb).
class LocalAutoStopLossDialogTest : public StartedDbTest
{
protected:
    // The reference data goes in before the engine starts, since the engine gets pointers to these
    // stores and runs on its own thread. Only rb is known here; other codes the tests enter, such
    // as m and IF2106, are in neither store.
    void SetUp() override
    {
        StartedDbTest::SetUp();
        InstrumentModel rb;
        rb.instrumentID = "rb2405";
        rb.productID = "rb";
        rb.productClass = "1";
        instruments.setInstruments({rb});
        ProductModel product;
        product.productID = "rb";
        product.valid = true;
        products.setProducts({product});
        startEngine();
    }

    // settingsRetry: the pace of the tries of a read of the settings.
    void startEngine(StoreRetryPace::Pauses settingsRetry = {})
    {
        // The services point at members of the fixture, which therefore must outlive the engine.
        // The start is a signal, so the function waits until the thread runs. A failed ASSERT
        // leaves this function only, not its caller.
        LocalAutoStopLossManager::Services services;
        services.traderData = &traders;
        services.instruments = &instruments;
        services.products = &products;
        services.storeRetry = settingsRetry;
        engine = std::make_unique<LocalAutoStopLossManager>(services);
        engine->init();
        emit engine->signalStartAutoStopLossThread();
        ASSERT_TRUE(waitFor([this] { return engine->isRunning(); }));
    }

    void TearDown() override
    {
        // The engine works on the database from its own thread, so it is destroyed before the base
        // class takes the database down.
        engine.reset();
        StartedDbTest::TearDown();
    }

    // Each call builds a new dialog whose table shows what the engine holds at that moment. The
    // replaced warning box records the text and returns, where a modal box would block the test.
    // It captures the fixture, so the dialog must not outlive it.
    std::unique_ptr<LocalAutoStopLossDialog> open()
    {
        auto dialog = std::make_unique<LocalAutoStopLossDialog>(nullptr, engine.get());
        dialog->warningBox = [this](QWidget *, const QString &, const QString &text) { warnings << text; };
        return dialog;
    }

    // The editors as the user sets them before "新增" or "修改".
    static void edit(LocalAutoStopLossDialog &dialog, const QString &code, int base, int unit, double stopLoss,
                     double stopProfit, double trailing, int closePrice, double ticks, bool cancel)
    {
        // Every editor is set on each call, so nothing is left over from the row before. The combo
        // box arguments are list indexes: base 1 shows as "开仓均价", unit 1 as "金额(元)", closePrice 2
        // as "最新价".
        part<QLineEdit>(dialog, "lineEdit")->setText(code);
        part<QComboBox>(dialog, "comboBox")->setCurrentIndex(base);
        part<QComboBox>(dialog, "comboBox_3")->setCurrentIndex(unit);
        part<QDoubleSpinBox>(dialog, "doubleSpinBox_2")->setValue(stopLoss);
        part<QDoubleSpinBox>(dialog, "doubleSpinBox_3")->setValue(stopProfit);
        part<QDoubleSpinBox>(dialog, "doubleSpinBox_4")->setValue(trailing);
        part<QComboBox>(dialog, "comboBox_2")->setCurrentIndex(closePrice);
        part<QDoubleSpinBox>(dialog, "doubleSpinBox")->setValue(ticks);
        part<QCheckBox>(dialog, "checkBox_2")->setChecked(cancel);
    }

    // "保存", and the engine's answer: the dialog closed, or a box.
    void save(LocalAutoStopLossDialog &dialog)
    {
        // The count is taken before the click because the list may hold boxes of earlier saves. A
        // new dialog's result already equals Rejected, so only Accepted or one more box marks the
        // answer, and the caller has to check which of the two came.
        const int boxes = warnings.size();
        press(dialog, "pushButton_3");
        EXPECT_TRUE(waitFor([&] { return dialog.result() == QDialog::Accepted || warnings.size() > boxes; }));
    }

    static QStringList row(const LocalAutoStopLossDialog &dialog, int row)
    {
        QStringList texts;
        for (int column = 0; column < 9; ++column) {
            const QTableWidgetItem *item = table(dialog)->item(row, column);
            texts << (item ? item->text() : QStringLiteral("<none>"));
        }
        return texts;
    }

    static void selectRows(LocalAutoStopLossDialog &dialog, const QList<int> &rows)
    {
        // Clearing and selecting through the selection model leaves the current cell where it was.
        // RowActions needs that difference, since modifying goes by the selected rows and deleting
        // by the current one.
        QTableWidget *rows_ = table(dialog);
        rows_->clearSelection();
        for (int r : rows)
            rows_->selectionModel()->select(rows_->model()->index(r, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    MarketInstrumentManager instruments;
    MarketProductManager products;
    LOCTradeProcessManager tradeEngine;
    RiskSettingManager risk;
    // Takes pointers to the two members above, so it is declared after them. The engine follows
    // the stores it points at and is therefore destroyed before them, even when TearDown did not
    // reset it.
    TraderDataManager traders{&tradeEngine, &risk};
    std::unique_ptr<LocalAutoStopLossManager> engine;
    // Box texts of all dialogs a test opens, in order; a loop over cases has to clear it.
    QStringList warnings;
};

// A table without rows is a valid set. save() would return on a warning as well, so the Accepted
// result is what tells that the empty set was taken.
TEST_F(LocalAutoStopLossDialogTest, EmptySettingsSaveAnEmptySet)
{
    auto dialog = open();
    EXPECT_EQ(table(*dialog)->rowCount(), 0);
    save(*dialog);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(engine->autoStopLossSettings().details.isEmpty());
}

TEST_F(LocalAutoStopLossDialogTest, AddedRowsShowAndSaveTheirSettings)
{
    // All cases enter a stop loss of 10.7. In ticks it is cut to 10, not rounded to 11, in the row
    // as well as in the saved detail; the other two units keep 10.7.
    struct Case {
        const char *name;
        int unit;
        QStringList shown;
        double stopLoss;
    };
    const Case cases[] = {
        {"ticks are whole", 0, {"rb", "开仓均价", "价位", "10", "20", "0", "最新价", "2", "是"}, 10},
        {"money keeps its fraction", 1, {"rb", "开仓均价", "金额(元)", "10.7", "20", "0", "最新价", "2", "是"}, 10.7},
        {"so does a margin percentage", 2, {"rb", "开仓均价", "保证金比例(%)", "10.7", "20", "0", "最新价", "2", "是"},
         10.7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty set: the rb row saved by the case before would otherwise
        // be loaded into the new dialog and the table would hold two rows.
        ASSERT_TRUE(saveSettings(*engine, AutoStopLossModel()));
        auto dialog = open();
        edit(*dialog, "rb", 1, c.unit, 10.7, 20, 0, 2, 2, true);
        press(*dialog, "pushButton");
        ASSERT_EQ(table(*dialog)->rowCount(), 1);
        EXPECT_EQ(row(*dialog, 0), c.shown);
        save(*dialog);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        const AutoStopDetail saved = engine->autoStopLossSettings().details.value("rb");
        // The combo boxes are saved as their index, so base 1, the case's unit and closing price 2
        // come back as the numbers given to edit().
        EXPECT_EQ(saved.stopPriceType, 1);
        EXPECT_EQ(saved.udTickType, c.unit);
        EXPECT_DOUBLE_EQ(saved.stopLoss, c.stopLoss);
        EXPECT_DOUBLE_EQ(saved.stopProfit, 20);
        EXPECT_DOUBLE_EQ(saved.moveStopLoss, 0);
        EXPECT_EQ(saved.orderPriceType, 2);
        EXPECT_EQ(saved.orderUdTick, 2);
        EXPECT_TRUE(saved.needCancelOrder);
        EXPECT_TRUE(saved.codeValid);
        // Stored in the engine's row before the dialog closed.
        EXPECT_EQ(db()->getLocalAutoStopLoss().detailJson,
                  LocalAutoStopLossManager::writeAutoStopDetailJson(engine->autoStopLossSettings()));
    }
}

TEST_F(LocalAutoStopLossDialogTest, StoredSettingsFillTheTableAndLoadIntoTheEditors)
{
    AutoStopLossModel stored;
    AutoStopDetail odd;
    // No unit text belongs to 7: its cell stays empty, and loading the row puts the unit box on
    // index 0.
    odd.udTickType = 7;
    odd.stopPriceType = 2;
    odd.stopLoss = 1.25;
    odd.orderUdTick = 3;
    stored.details.insert("rb", odd);
    stored.details.insert("IF2106", AutoStopDetail());
    ASSERT_TRUE(saveSettings(*engine, stored));

    auto dialog = open();
    ASSERT_EQ(table(*dialog)->rowCount(), 2);
    // The rows come in the order of the codes, not of insertion: IF2106 stands before rb although
    // it was inserted second. A default detail shows index 0 of every choice and zeros.
    EXPECT_EQ(row(*dialog, 0), QStringList({"IF2106", "持仓均价", "价位", "0", "0", "0", "对手价", "0", "否"}));
    EXPECT_EQ(row(*dialog, 1), QStringList({"rb", "每笔成交价", "", "1.25", "0", "0", "对手价", "3", "否"}));
    selectRows(*dialog, {1});
    // Selecting through the model sends no click, and the editors are loaded by the click, so the
    // signal is emitted by hand.
    emit table(*dialog)->cellClicked(1, 0);
    EXPECT_EQ(part<QLineEdit>(*dialog, "lineEdit")->text(), "rb");
    EXPECT_EQ(part<QComboBox>(*dialog, "comboBox")->currentIndex(), 2);
    EXPECT_EQ(part<QComboBox>(*dialog, "comboBox_3")->currentIndex(), 0);
    EXPECT_DOUBLE_EQ(part<QDoubleSpinBox>(*dialog, "doubleSpinBox_2")->value(), 1.25);
    EXPECT_DOUBLE_EQ(part<QDoubleSpinBox>(*dialog, "doubleSpinBox")->value(), 3);

    // The unknown unit comes back as 0.
    save(*dialog);
    EXPECT_EQ(engine->autoStopLossSettings().details.value("rb").udTickType, 0);
}

TEST_F(LocalAutoStopLossDialogTest, RowActions)
{
    auto dialog = open();
    edit(*dialog, "rb", 0, 0, 5, 0, 0, 0, 0, false);
    press(*dialog, "pushButton");
    // Adding a code that is already in the table appends a second row and does not replace the
    // first, hence three rows below.
    edit(*dialog, "rb", 0, 0, 7, 0, 0, 0, 0, false);
    press(*dialog, "pushButton");
    edit(*dialog, "m", 0, 0, 1, 0, 0, 0, 0, false);
    press(*dialog, "pushButton");
    ASSERT_EQ(table(*dialog)->rowCount(), 3);

    // Two rows modified together keep their codes.
    edit(*dialog, "zz", 0, 0, 9, 0, 0, 1, 0, false);
    // With more than one row selected, the "zz" in the code box is ignored while the other
    // parameters are written to both rows. Row 1 is not selected and keeps its 7.
    selectRows(*dialog, {0, 2});
    press(*dialog, "pushButton_5");
    EXPECT_EQ(row(*dialog, 0), QStringList({"rb", "持仓均价", "价位", "9", "0", "0", "市价", "0", "否"}));
    EXPECT_EQ(row(*dialog, 2), QStringList({"m", "持仓均价", "价位", "9", "0", "0", "市价", "0", "否"}));

    // A single row modified with an empty code is skipped when saving.
    edit(*dialog, "", 0, 0, 3, 0, 0, 0, 0, false);
    selectRows(*dialog, {2});
    press(*dialog, "pushButton_5");
    EXPECT_EQ(row(*dialog, 2).first(), "");

    // Delete takes the current row only.
    table(*dialog)->setCurrentCell(1, 0);
    // Rows 0 and 1 are selected but the current cell is still in row 1, so only the rb row with 7
    // goes.
    selectRows(*dialog, {0, 1});
    press(*dialog, "pushButton_2");
    ASSERT_EQ(table(*dialog)->rowCount(), 2);
    // With this row the table holds rb with 9, the empty code with 3 and rb with 11. Saving drops
    // the empty one, and 11 replaces 9.
    edit(*dialog, "rb", 0, 0, 11, 0, 0, 0, 0, false);
    press(*dialog, "pushButton");

    // Of two rows of one code the lower wins.
    save(*dialog);
    const AutoStopLossModel saved = engine->autoStopLossSettings();
    EXPECT_EQ(saved.details.keys(), QStringList({"rb"}));
    EXPECT_DOUBLE_EQ(saved.details.value("rb").stopLoss, 11);
}

TEST_F(LocalAutoStopLossDialogTest, CancelLeavesTheEngineAlone)
{
    auto dialog = open();
    edit(*dialog, "rb", 0, 0, 5, 0, 0, 0, 0, false);
    press(*dialog, "pushButton");
    press(*dialog, "pushButton_4");
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // An added row lives in the dialog's table alone until "保存", so closing by cancel has nothing
    // to undo in the engine.
    EXPECT_TRUE(engine->autoStopLossSettings().details.isEmpty());
}

TEST_F(LocalAutoStopLossDialogTest, FailedSaveIsReportedAndTheDialogStaysOpen)
{
    // The table is dropped while the engine is already running, so it is the write of the save
    // that fails.
    SqliteTool::output(databasePath(), QStringLiteral("drop table LocalAutoStopLoss"));
    auto dialog = open();
    edit(*dialog, "rb", 0, 0, 5, 0, 0, 0, 0, false);
    press(*dialog, "pushButton");
    save(*dialog);
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    // The engine keeps its former set when storing fails, and the row stays in the table so that
    // the trader can save again.
    EXPECT_TRUE(engine->autoStopLossSettings().details.isEmpty());
    EXPECT_EQ(table(*dialog)->rowCount(), 1);
}

// Saved before the engine could read the stored settings (its start could
// not), the dialog says why it was not saved and stays open, and nothing is
// written over the stored settings.
TEST_F(LocalAutoStopLossDialogTest, SaveBeforeTheStoredSettingsAreReadSaysWhy)
{
    AutoStopLossModel stored;
    stored.details.insert("rb", AutoStopDetail());
    ASSERT_TRUE(saveSettings(*engine, stored));
    // Kept as text, to show at the end that the refused save left the stored row exactly as it
    // was.
    const QString storedText = db()->getLocalAutoStopLoss().detailJson;
    // The old engine has read the settings already. A new one has to start while the table is
    // missing to be in the unread state.
    engine.reset();
    {
        UnreadableTable missing(databasePath(), QStringLiteral("LocalAutoStopLoss"), UnreadableTable::Renamed);
        // Pauses this long keep the engine from repeating the read during the test. It stays
        // unread after the block ends and the table is back, so the refusal below does not come
        // from a failing write.
        ASSERT_NO_FATAL_FAILURE(startEngine({3600000, 3600000}));
    }
    auto dialog = open();
    edit(*dialog, "IF2106", 0, 0, 5, 0, 0, 0, 0, false);
    press(*dialog, "pushButton");
    save(*dialog);
    EXPECT_EQ(warnings, QStringList{QStringLiteral("已保存的自动止盈止损设置尚未从本地数据库读出，暂不能保存：读出后再试")});
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(db()->getLocalAutoStopLoss().detailJson, storedText);
}

// The parameters are taken as typed: a refused one names its field and adds
// or changes no row.
TEST_F(LocalAutoStopLossDialogTest, TypedParametersAreTakenOrRefusedNamingTheField)
{
    // A null refusal marks input that is taken, and only then is shown used. The box lets -5 or
    // abc stand as text; the check comes with "新增".
    const struct {
        const char *box;
        const char *keys;
        const char *refusal;
        const char *shown;
    } cases[] = {
        {"doubleSpinBox_2", "-5", "止损调整参数-5必须在0到1000000000之间", nullptr},
        {"doubleSpinBox_3", "", "止盈调整参数为空，请输入止盈调整参数", nullptr},
        {"doubleSpinBox_4", "abc", "追踪止损调整参数abc不是有效的数字", nullptr},
        {"doubleSpinBox", "2.5", "平仓超价2.5不是有效的整数", nullptr},
        {"doubleSpinBox_2", "1234567", nullptr, "1234567"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.keys);
        warnings.clear();
        auto dialog = open();
        dialog->show();
        edit(*dialog, "rb", 0, 1, 5, 0, 0, 0, 0, false);
        auto *box = part<QDoubleSpinBox>(*dialog, c.box);
        // The dialog is made the active window so that the click on the editor can give it the
        // focus.
        QApplication::setActiveWindow(dialog.get());
        QLineEdit *editor = box->findChild<QLineEdit *>();
        QTest::mouseClick(editor, Qt::LeftButton);
        // Select all and delete empties the editor first; for the case without keys, that empty
        // text is the input under test.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, QString::fromUtf8(c.keys));
        // A real mouse click takes the focus from the box as a trader's would, so the next check
        // also shows that leaving the box does not rewrite the typed text.
        QTest::mouseClick(part<QPushButton>(*dialog, "pushButton"), Qt::LeftButton);
        EXPECT_EQ(box->text().toStdString(), c.keys);
        if (c.refusal) {
            EXPECT_EQ(warnings.join('|').toStdString(), c.refusal);
            EXPECT_EQ(table(*dialog)->rowCount(), 0);
            continue;
        }
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('|').toStdString();
        ASSERT_EQ(table(*dialog)->rowCount(), 1);
        // Every digit typed is kept, in the row and in what is stored.
        EXPECT_EQ(table(*dialog)->item(0, 3)->text().toStdString(), c.shown);
        save(*dialog);
        // Only the last case gets this far, and it typed into the stop loss box, hence the fixed
        // number.
        EXPECT_DOUBLE_EQ(engine->autoStopLossSettings().details.value("rb").stopLoss, 1234567);
    }
}

// "保存" hands the set to the engine without waiting for it: while the
// engine's thread is held (as in the database's busy wait), the click
// returns with "保存" off and the dialog open; the engine's answer, once it
// comes, closes the dialog with the set stored.
TEST_F(LocalAutoStopLossDialogTest, SaveIsAnsweredWithoutTheDialogWaitingForTheEngine)
{
    auto dialog = open();
    dialog->show();
    edit(*dialog, "rb", 0, 0, 5, 0, 0, 0, 0, false);
    press(*dialog, "pushButton");
    QPushButton *save = part<QPushButton>(*dialog, "pushButton_3");
    {
        // Holds the engine's thread until the end of the block. A click that waited for the engine
        // could not return before the hold ran out, which timedOut() would tell.
        ThreadHold hold(engine.get());
        QTest::mouseClick(save, Qt::LeftButton);
        EXPECT_FALSE(hold.timedOut());
        EXPECT_FALSE(save->isEnabled());
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        // Reading the settings has to work while the engine's thread is held, and shows the old
        // set until the save is done.
        EXPECT_TRUE(engine->autoStopLossSettings().details.isEmpty());
    }
    // The fixture's save() is not used here because it presses the button itself; the click was
    // made above and only the answer is awaited.
    EXPECT_TRUE(waitFor([&] { return dialog->result() == QDialog::Accepted; }));
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_DOUBLE_EQ(engine->autoStopLossSettings().details.value("rb").stopLoss, 5);
}

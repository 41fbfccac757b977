/*
 * Exercises the broker chooser with brokers loaded from configuration entries and custom servers
 * kept in the store, both reached through the fixture's environment. Helpers find tables by tab
 * title and stand in for mouse clicks by emitting the table's signal; the tests then read the
 * state of OK, selectedBroker and the recorded message boxes. The configured brokers are loaded
 * before a dialog is built, whereas later changes to custom servers, made with the dialog's
 * buttons or by a repeated read of the store, have to appear in the table already open.
 */
#include "form/trade/panel/BrokerSelectDialog.h"

#include "db/UnreadableTable.h"
#include "form/trade/panel/CustomBrokerDialog.h"
#include "form/trade/panel/TradeDialogFixture.h"
#include "support/WaitFor.h"
#include "support/WholeText.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class BrokerSelectDialogTest : public TradeDialogFixture
{
protected:
    static QStringList tabTitles(BrokerSelectDialog &dialog)
    {
        auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("tabBroker"));
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles.append(tabs->tabText(i));
        return titles;
    }
    // Goes by title because a tab's index shifts when the outer-market tab is left out: "自定义" is
    // at 4 with it and at 3 without. An unknown title gives null.
    static QTableWidget *table(BrokerSelectDialog &dialog, const QString &title)
    {
        auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("tabBroker"));
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) == title)
                return tabs->widget(i)->findChild<QTableWidget *>();
        }
        return nullptr;
    }
    static QString text(QTableWidget *table, int row, int column)
    {
        QTableWidgetItem *item = table->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    // Emits the signal without a mouse event, so the table need not be visible. The cell must hold
    // an item, or the signal carries null.
    static void click(QTableWidget *table, int row, int column) { emit table->itemClicked(table->item(row, column)); }
    static QPushButton *button(BrokerSelectDialog &dialog, const char *name)
    {
        return dialog.findChild<QPushButton *>(QLatin1String(name));
    }

    // Reads the record back instead of returning the local one, so the caller gets it as the
    // manager holds it, id included. Taking last() relies on the newest custom broker being listed
    // last.
    BrokerModel addCustom(const QString &name)
    {
        BrokerModel broker;
        broker.brokerName = name;
        broker.brokerCode = QStringLiteral("1234");
        broker.serverType = QStringLiteral("QS");
        broker.brokerTab = QStringLiteral("custom");
        broker.customFlag = 1;
        broker.tradeAddresses = QStringList{QStringLiteral("1.2.3.4:5")};
        EXPECT_TRUE(environment->brokers.addCustomBrokerInfo(broker));
        return environment->brokers.getBrokerInfoList(QStringLiteral("custom")).last();
    }
};

// Builds one configuration entry of nine fields separated by semicolons. The tab field "sp" puts
// the broker under "实盘" and "mn" under "模拟". The three texts are filled in by a single arg call,
// so a percent sign in one of them is not taken for a later placeholder.
QString entry(int id, const QString &code, const QString &name, const QString &tab)
{
    return QStringLiteral("%1;%2;%3;VKTSIM;%4;127.0.0.1:41205;a;b;c").arg(id).arg(code, name, tab);
}

} // namespace

TEST_F(BrokerSelectDialogTest, TabsFollowOuterMarket)
{
    // Without any brokers the tabs are still made; their tables are just empty.
    loadBrokers({});
    {
        BrokerSelectDialog dialog;
        EXPECT_EQ(tabTitles(dialog), (QStringList{"实盘", "模拟", "期货公司", "外盘模拟", "自定义"}));
        EXPECT_EQ(dialog.findChild<QTabWidget *>(QStringLiteral("tabBroker"))->currentIndex(), 0);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("请选择期货公司"));
    }
    // The inner scope has destroyed the first dialog by now, so the flag is tested on a newly
    // built one: "外盘模拟" goes and the other tabs keep their order.
    environment->outerMarket = false;
    BrokerSelectDialog dialog;
    EXPECT_EQ(tabTitles(dialog), (QStringList{"实盘", "模拟", "期货公司", "自定义"}));
    EXPECT_EQ(table(dialog, QStringLiteral("实盘"))->rowCount(), 0);
}

TEST_F(BrokerSelectDialogTest, HeadingsAndThreeBrokersPerRow)
{
    QStringList entries;
    // Seven under "中", listed in file order; two under "华", which sorts
    // before "中"; a contest broker under " ", first of all.
    for (int i = 1; i <= 7; ++i)
        entries.append(entry(i, QStringLiteral("%1").arg(1000 + i), QStringLiteral("中%1").arg(i), "sp"));
    entries.append(entry(8, "2001", QStringLiteral("华一"), "sp"));
    entries.append(entry(9, "2002", QStringLiteral("华二"), "sp"));
    // The prefix of the code, not the name, puts this broker under " "; by its first character it
    // would stand under "赛".
    entries.append(entry(10, QStringLiteral("%1x").arg(BrokerSelectDialog::contestBrokerCodePrefix),
                         QStringLiteral("赛"), "sp"));
    entries.append(entry(11, "3001", QStringLiteral("模拟甲"), "mn"));
    loadBrokers(entries);
    addCustom(QStringLiteral("自定甲"));
    addCustom(QStringLiteral("另一个"));

    BrokerSelectDialog dialog;
    QTableWidget *real = table(dialog, QStringLiteral("实盘"));
    ASSERT_TRUE(real);
    // Each heading takes as many rows as its brokers need at three per row: 1 for the contest
    // broker, 3 for the seven under "中", 1 for the two under "华", 5 together. The fourth column is
    // the heading's.
    ASSERT_EQ(real->rowCount(), 5);
    ASSERT_EQ(real->columnCount(), 4);
    EXPECT_GE(real->columnWidth(0), 20);
    // A heading is written only in the first row of its group, and places left over in a group's
    // last row get no item at all.
    const QString expected[5][4] = {
        {" ", "赛", "<none>", "<none>"},
        {"中", "中1", "中2", "中3"},
        {"<none>", "中4", "中5", "中6"},
        {"<none>", "中7", "<none>", "<none>"},
        {"华", "华一", "华二", "<none>"},
    };
    // QString orders "中" (U+4E2D) before "华" (U+534E).
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(text(real, row, column), expected[row][column]) << row << "," << column;
    }
    // A cell carries its kind under Qt::UserRole, and a broker cell also carries its whole
    // BrokerModel in the role after it.
    EXPECT_EQ(real->item(1, 0)->data(Qt::UserRole).toInt(), BrokerSelectDialog::ItemKind_Heading);
    EXPECT_EQ(real->item(1, 0)->foreground().color(), QColor(QStringLiteral("blue")));
    EXPECT_EQ(real->item(1, 1)->data(Qt::UserRole).toInt(), BrokerSelectDialog::ItemKind_Broker);
    EXPECT_EQ(real->item(1, 1)->data(Qt::UserRole + 1).value<BrokerModel>().id, 1);
    EXPECT_EQ(real->item(1, 1)->font().pointSize(), 12);

    // Custom servers are not grouped by first character: both share one row, in the order they
    // were added, behind a heading item with empty text.
    QTableWidget *custom = table(dialog, QStringLiteral("自定义"));
    ASSERT_EQ(custom->rowCount(), 1);
    EXPECT_EQ(text(custom, 0, 0), QString());
    EXPECT_EQ(text(custom, 0, 1), QStringLiteral("自定甲"));
    EXPECT_EQ(text(custom, 0, 2), QStringLiteral("另一个"));
    EXPECT_EQ(table(dialog, QStringLiteral("模拟"))->rowCount(), 1);
}

TEST_F(BrokerSelectDialogTest, ButtonRules)
{
    loadBrokers({entry(1, "1001", QStringLiteral("中一"), "sp")});
    const BrokerModel mine = addCustom(QStringLiteral("自定甲"));
    BrokerSelectDialog dialog;
    QPushButton *ok = button(dialog, "okButton");
    EXPECT_FALSE(ok->isEnabled());
    QTableWidget *real = table(dialog, QStringLiteral("实盘"));
    click(real, 0, 1);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(dialog.selectedBroker.id, 1);

    // A configured broker cannot be edited or deleted.
    button(dialog, "btnCustomServerUpdate")->click();
    button(dialog, "btnCustomServerDelete")->click();
    // Both refusals use the same words, so two entries show that each click raised a box of its
    // own.
    EXPECT_EQ(boxTexts(), (QStringList{QStringLiteral("请选择希望修改的自定义服务器"), QStringLiteral("请选择希望修改的自定义服务器")}));
    EXPECT_EQ(environment->boxes[0].title, QStringLiteral("数据错误"));

    // A heading disables OK but keeps the broker clicked before.
    QTableWidget *custom = table(dialog, QStringLiteral("自定义"));
    click(custom, 0, 1);
    // Column 0 is the heading cell, which can be clicked because it holds an item even though its
    // text is empty.
    click(custom, 0, 0);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(dialog.selectedBroker.id, mine.id);

    // Editing it through the custom broker dialog refreshes the table.
    onModal<CustomBrokerDialog>([](CustomBrokerDialog *edit) {
        edit->findChild<QLineEdit *>(QStringLiteral("edtBrokerServerName"))->setText(QStringLiteral("改名"));
        edit->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    });
    // The click does not return until the modal dialog closes, so the handler that fills it in and
    // confirms has to be registered beforehand. The table can be read right after.
    button(dialog, "btnCustomServerUpdate")->click();
    EXPECT_EQ(text(custom, 0, 1), QStringLiteral("改名"));
    // OK was already off from the click on the heading; the refresh must not turn it on.
    EXPECT_FALSE(ok->isEnabled());

    // Adding: OK stays disabled until a broker cell is clicked again.
    click(custom, 0, 1);
    EXPECT_TRUE(ok->isEnabled());
    onModal<CustomBrokerDialog>([](CustomBrokerDialog *add) {
        add->findChild<QLineEdit *>(QStringLiteral("edtBrokerServerName"))->setText(QStringLiteral("新的"));
        add->findChild<QLineEdit *>(QStringLiteral("edtBrokerID"))->setText(QStringLiteral("77"));
        add->findChild<QLineEdit *>(QStringLiteral("edtTradeServer"))->setText(QStringLiteral("5.6.7.8:9"));
        add->findChild<QPushButton *>(QStringLiteral("btnTradeServerAdd"))->click();
        add->findChild<QPushButton *>(QStringLiteral("okButton"))->click();
    });
    button(dialog, "btnCustomServerAdd")->click();
    // Here OK was on just before, so it is the add that switches it off.
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(text(custom, 0, 2), QStringLiteral("新的"));

    // Cancelling the add changes nothing.
    onModal<CustomBrokerDialog>([](CustomBrokerDialog *add) { add->reject(); });
    button(dialog, "btnCustomServerAdd")->click();
    // The two are the renamed server and "新的".
    EXPECT_EQ(environment->brokers.getBrokerInfoList(QStringLiteral("custom")).size(), 2);

    // Deleting asks nothing; the deleted server stays selected, so a second
    // delete is refused by the manager.
    click(custom, 0, 1);
    // Drops the boxes of the earlier refusals, so that the check below concerns the deletion
    // alone.
    environment->boxes.clear();
    button(dialog, "btnCustomServerDelete")->click();
    settleStore();
    EXPECT_TRUE(environment->boxes.empty());
    // With "改名" gone, the remaining server moves up from column 2 to column 1.
    EXPECT_EQ(text(custom, 0, 1), QStringLiteral("新的"));
    EXPECT_FALSE(ok->isEnabled());
    button(dialog, "btnCustomServerDelete")->click();
    settleStore();
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("未能删除数据库中的账户")});
    EXPECT_EQ(environment->boxes[0].title, QStringLiteral("删除账户"));
}

// Headings and broker names whole in their cells, the headings' column as
// wide as the widest of them, with the dialog at its size.
TEST_F(BrokerSelectDialogTest, EveryHeadingAndNameFitsItsCell)
{
    loadBrokers({entry(1, "9001", QStringLiteral("本地模拟期货一"), "mn"), entry(2, "9002", QStringLiteral("中期模拟"), "mn"),
                 entry(3, "9003", QStringLiteral("Wide Broker Name Futures Company Limited"), "mn"),
                 entry(4, "contest01", QStringLiteral("大赛"), "mn")});
    BrokerSelectDialog dialog;
    dialog.show();
    auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("tabBroker"));
    // Index 1 is "模拟". Pages other than the current one are hidden, and the cells should be
    // measured in a table that is shown and laid out.
    tabs->setCurrentIndex(1);
    QTableWidget *brokers = table(dialog, QStringLiteral("模拟"));
    ASSERT_NE(brokers, nullptr);
    ASSERT_EQ(brokers->rowCount(), 4);
    int cells = 0;
    for (int row = 0; row < brokers->rowCount(); ++row) {
        for (int column = 0; column < brokers->columnCount(); ++column) {
            if (!brokers->item(row, column))
                continue;
            ++cells;
            EXPECT_TRUE(cellTextFits(brokers, row, column)) << text(brokers, row, column).toStdString();
        }
    }
    // Four brokers under four different headings give four rows of two items each. The count also
    // proves that the loop did not pass by skipping empty cells.
    EXPECT_EQ(cells, 8);
}

// Custom servers the start could not read: the tab "自定义" ends in a row
// "未加载" saying so, which chooses nothing; once a later try reads them the
// tab lists them in its place.
TEST_F(BrokerSelectDialogTest, CustomServersNotReadShowARowNotLoadedUntilTheyRead)
{
    loadBrokers({entry(1, QStringLiteral("9999"), QStringLiteral("模拟一"), QStringLiteral("mn"))});
    addCustom(QStringLiteral("我的服务器"));
    // Keeps the table CustomBroker out of reach for as long as this object lives; the reset below
    // brings it back.
    auto missing = std::make_unique<UnreadableTable>(databasePath(), QStringLiteral("CustomBroker"),
                                                     UnreadableTable::Renamed);
    // Loads the brokers again, now with the table missing, and lets the store settle, so that the
    // dialog opens when the failed read is already known.
    environment->brokers.initBrokerInfo(DataDirectory::filePath(QStringLiteral("BrokerConfig.ini")));
    settleStore();
    ASSERT_FALSE(environment->brokers.customBrokersRead());

    BrokerSelectDialog dialog;
    QTableWidget *custom = table(dialog, QStringLiteral("自定义"));
    ASSERT_EQ(custom->rowCount(), 1);
    EXPECT_EQ(text(custom, 0, 0), QStringLiteral("未加载"));
    EXPECT_EQ(text(custom, 0, 1), QStringLiteral("已保存的自定义服务器未能从本地数据库读出，暂未加载"));
    // The notice is an item like a broker's, so the click does reach the dialog, and OK must stay
    // off all the same.
    click(custom, 0, 1);
    EXPECT_FALSE(button(dialog, "okButton")->isEnabled());

    missing.reset();
    // Nothing here asks for another read: the test only waits until the retry puts the server's
    // name in the cell of the open dialog.
    ASSERT_TRUE(waitFor([&] { return text(custom, 0, 1) == QStringLiteral("我的服务器"); }));
    EXPECT_EQ(custom->rowCount(), 1);
    // A span left from the notice row would stretch this name over the neighbouring columns and
    // cover brokers placed there.
    EXPECT_EQ(custom->columnSpan(0, 1), 1);
    click(custom, 0, 1);
    EXPECT_TRUE(button(dialog, "okButton")->isEnabled());
    EXPECT_EQ(dialog.selectedBroker.brokerName, QStringLiteral("我的服务器"));
}

/*
 * Exercises the dialog for user-defined trading servers through its own widgets, found by object
 * name, and follows a save down to the database. Address checking is compared three ways: a
 * hand-written table, the dialog's validator and a Python script. Further tests cover the address
 * list's limits, the width available for addresses, refused saves, and an add followed by an edit.
 * After a save the store's answer has to be settled before the result, the message boxes or the
 * table rows are read.
 */
#include "form/trade/panel/CustomBrokerDialog.h"

#include "form/trade/panel/TradeDialogFixture.h"
#include "support/PythonSimulatorProcess.h"
#include "support/SqliteTool.h"
#include "support/WholeText.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyleOptionComboBox>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Each test starts with one ordinary broker loaded, so a custom list that stays empty shows that
// nothing was added, not merely that no brokers were loaded.
class CustomBrokerDialogTest : public TradeDialogFixture
{
protected:
    void SetUp() override
    {
        // The base class has to be set up first, as the broker list is loaded into what it
        // prepares.
        TradeDialogFixture::SetUp();
        loadBrokers({QStringLiteral("1;9999;模拟一;VKTSIM;mn;127.0.0.1:41205;a;b;c")});
    }

    static QLineEdit *edit(CustomBrokerDialog &dialog, const char *name)
    {
        return dialog.findChild<QLineEdit *>(QLatin1String(name));
    }
    static QComboBox *addresses(CustomBrokerDialog &dialog)
    {
        return dialog.findChild<QComboBox *>(QStringLiteral("cboTradeServer"));
    }
    // Adding goes through the editor and the add button, so the dialog's own checks and message
    // boxes take part just as for a typed address.
    static void typeAddress(CustomBrokerDialog &dialog, const QString &address)
    {
        edit(dialog, "edtTradeServer")->setText(address);
        dialog.findChild<QPushButton *>(QStringLiteral("btnTradeServerAdd"))->click();
    }
    // An empty address skips the add button altogether; clicking it with nothing typed would raise
    // the "输入为空" box and spoil tests that expect only the box from saving.
    static void fill(CustomBrokerDialog &dialog, const QString &name, const QString &id, const QString &address)
    {
        edit(dialog, "edtBrokerServerName")->setText(name);
        edit(dialog, "edtBrokerID")->setText(id);
        if (!address.isEmpty())
            typeAddress(dialog, address);
    }
    // Clicks "确定" and takes the store's answer.
    static void save(CustomBrokerDialog &dialog)
    {
        dialog.findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        settleStore();
    }

    // One row of the CustomBroker table as the sqlite3 program prints it.
    QString sqliteRows() const
    {
        return SqliteTool::output(databasePath(), QStringLiteral("SELECT broker_cd, broker_name, server_type, "
                                                                 "trade_address, custom_flag, broker_tab "
                                                                 "FROM CustomBroker ORDER BY id;"))
            .trimmed();
    }
};

// One address with the verdict that both the dialog and Python must give.
struct AddressCase {
    const char *address;
    bool valid;
};

// The rows sit on both sides of each limit: octet 255 against 256, port 65535 against 65536, port
// "0" against "00". Leading zeros are refused in the address and the port alike.
const AddressCase kAddressCases[] = {
    {"127.0.0.1:41205", true},
    {"0.0.0.0:0", true},
    {"255.255.255.255:65535", true},
    {"10.1.2.3:1", true},
    {"192.168.100.200:8080", true},
    {"256.1.1.1:80", false},
    {"1.2.3.300:80", false},
    {"1.2.3.4:65536", false},
    {"1.2.3.4:99999", false},
    {"1.2.3.4:080", false},
    {"1.2.3.4:00", false},
    {"1.2.3.4", false},
    {"1.2.3.4:", false},
    {"1.2.3:80", false},
    {"1.2.3.4.5:80", false},
    {"01.2.3.4:80", false},
    {"1.2.3.010:80", false},
    {"1.2.3.4:80:90", false},
    {":80", false},
    {"1..3.4:80", false},
};

// Python's own reading of "ip:port": an IPv4 address its ipaddress module
// accepts and a decimal port 0-65535 without leading zeros.
QList<bool> pythonVerdicts(const QStringList &addresses)
{
    const QString python = PythonSimulatorProcess::program();
    // An empty list also stands for a hung interpreter; the caller compares sizes, so either case
    // fails the test instead of passing with nothing compared.
    if (python.isEmpty())
        return {};
    const char *script =
        "import ipaddress, sys\n"
        "for line in sys.stdin.read().splitlines():\n"
        "    host, sep, port = line.rpartition(':')\n"
        "    ok = bool(sep) and port.isdigit() and str(int(port)) == port and int(port) <= 65535\n"
        "    try:\n"
        "        ipaddress.IPv4Address(host)\n"
        "    except ValueError:\n"
        "        ok = False\n"
        "    print(1 if ok else 0)\n";
    QProcess process;
    process.start(python, {QStringLiteral("-c"), QString::fromLatin1(script)});
    process.write(addresses.join(QLatin1Char('\n')).toUtf8() + '\n');
    // The script reads its input to the end before it prints, so without closing the channel it
    // would wait for more and never answer.
    process.closeWriteChannel();
    // Only a guard against a hang.
    if (!process.waitForFinished(60000))
        return {};
    QList<bool> verdicts;
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        // The output ends with a newline, so the split yields an empty last piece that must not
        // count as a verdict.
        if (!line.isEmpty())
            verdicts.append(line == "1");
    }
    return verdicts;
}

} // namespace

TEST_F(CustomBrokerDialogTest, AddressValidationAgreesWithTableAndPython)
{
    QStringList all;
    for (const AddressCase &c : kAddressCases)
        all.append(QLatin1String(c.address));
    const QList<bool> python = pythonVerdicts(all);
    // The loop indexes the verdicts by address, so the sizes must agree before it starts.
    ASSERT_EQ(python.size(), all.size()) << "python3 with ipaddress is needed";
    for (int i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all.at(i).toStdString());
        EXPECT_EQ(CustomBrokerDialog::isValidTradeAddress(all.at(i)), kAddressCases[i].valid);
        EXPECT_EQ(python.at(i), kAddressCases[i].valid);

        // A new dialog for each address starts with an empty list, which makes the expected count
        // simply 1 for a valid address and 0 for a refused one.
        CustomBrokerDialog dialog;
        environment->boxes.clear();
        typeAddress(dialog, all.at(i));
        EXPECT_EQ(addresses(dialog)->count(), kAddressCases[i].valid ? 1 : 0);
        if (!kAddressCases[i].valid) {
            // The assertion stops the test before box 0 is read from an empty list.
            ASSERT_EQ(environment->boxes.size(), 1u);
            EXPECT_EQ(environment->boxes[0].text, QStringLiteral("交易前置输入格式必须为 IP:端口号 形式"));
        }
    }
}

TEST_F(CustomBrokerDialogTest, AddressBoxRules)
{
    CustomBrokerDialog dialog;
    // Spaces alone count as empty input and get their own message, not the one about the format.
    typeAddress(dialog, QStringLiteral("   "));
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("交易前置输入为空")});

    for (int i = 0; i < CustomBrokerDialog::maxTradeAddresses; ++i)
        typeAddress(dialog, QStringLiteral("10.0.0.%1:100").arg(i));
    EXPECT_EQ(addresses(dialog)->count(), 10);
    EXPECT_TRUE(edit(dialog, "edtTradeServer")->text().isEmpty());

    environment->boxes.clear();
    // The list is full here, yet the duplicate message comes up, so duplicates are looked for
    // before the limit. The refused text stays in the editor, whereas the limit's refusal below
    // clears it.
    typeAddress(dialog, QStringLiteral("10.0.0.3:100"));
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("交易前置输入重复")});
    EXPECT_EQ(edit(dialog, "edtTradeServer")->text(), QStringLiteral("10.0.0.3:100"));

    environment->boxes.clear();
    typeAddress(dialog, QStringLiteral("10.0.0.99:100"));
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("交易前置数量最大为10，无法添加")});
    EXPECT_EQ(addresses(dialog)->count(), 10);
    EXPECT_TRUE(edit(dialog, "edtTradeServer")->text().isEmpty());

    // Choosing an address shows it; removing it after the question empties
    // the editor, a declined question keeps everything.
    addresses(dialog)->setCurrentIndex(4);
    EXPECT_EQ(edit(dialog, "edtTradeServer")->text(), QStringLiteral("10.0.0.4:100"));
    // The same button is clicked twice with opposite answers: the first must leave all ten
    // addresses, the second removes only the chosen one.
    environment->confirmAnswer = false;
    dialog.findChild<QPushButton *>(QStringLiteral("btnTradeServerDelete"))->click();
    EXPECT_EQ(addresses(dialog)->count(), 10);
    environment->confirmAnswer = true;
    dialog.findChild<QPushButton *>(QStringLiteral("btnTradeServerDelete"))->click();
    EXPECT_EQ(environment->questions.last(), QStringLiteral("确认删除以下地址?\n10.0.0.4:100"));
    EXPECT_EQ(addresses(dialog)->count(), 9);
    // The address is also stored as item data, so findData returning -1 proves that the right
    // entry went and not just any one.
    EXPECT_EQ(addresses(dialog)->findData(QStringLiteral("10.0.0.4:100")), -1);
}

// A front address, typed and added as the trader does, reads whole in the
// editor and in the list, up to the widest the form takes.
TEST_F(CustomBrokerDialogTest, FrontAddressesReadWhole)
{
    CustomBrokerDialog dialog;
    dialog.show();
    // Widths are only meaningful once the window has been laid out and shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QLineEdit *editor = edit(dialog, "edtTradeServer");
    QComboBox *list = addresses(dialog);
    // The room each leaves its text (the list draws its text a pixel in
    // from its field).
    const auto editorRoom = [&] {
        const QMargins margins = editor->textMargins();
        return editor->contentsRect().width() - margins.left() - margins.right() - 4;
    };
    const auto listRoom = [&] {
        // The style is asked for the edit field's rectangle, which leaves out the frame and the
        // drop-down arrow.
        QStyleOptionComboBox option;
        option.initFrom(list);
        return list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list).width()
               - 2;
    };
    // The last address has three digits in each octet and a five-digit port, the most characters a
    // valid address can have.
    for (const char *address : {"127.0.0.1:41205", "180.168.146.187:10201", "255.255.255.255:65535"}) {
        SCOPED_TRACE(address);
        // The click gives the editor the focus before the keys are sent, as a trader would do.
        QTest::mouseClick(editor, Qt::LeftButton);
        QTest::keyClicks(editor, QLatin1String(address));
        // Text widths are fractional; rounding up keeps a text that overruns by part of a pixel
        // from passing as fitting.
        const int width = int(std::ceil(QFontMetricsF(editor->font()).horizontalAdvance(QLatin1String(address))));
        EXPECT_LE(width + 1, editorRoom());
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnTradeServerAdd")), Qt::LeftButton);
        list->setCurrentIndex(list->findText(QLatin1String(address)));
        // findText gives -1 for an address that was not added, so this check must hold before the
        // list's room says anything about it.
        ASSERT_EQ(list->currentText(), QLatin1String(address));
        EXPECT_LE(width, listRoom());
        // Choosing a list entry copies it into the editor, so without clearing, the next address
        // would be typed onto the end of this one.
        editor->clear();
    }
    EXPECT_TRUE(notCutByAncestors(list));
    EXPECT_TRUE(notCutByAncestors(editor));
    EXPECT_TRUE(buttonWhole(dialog.findChild<QPushButton *>(QStringLiteral("okButton"))));
}

// With the last entry gone there is no address left to show, so the editor must not keep the
// removed text.
TEST_F(CustomBrokerDialogTest, RemovingOnlyAddressEmptiesEditor)
{
    CustomBrokerDialog dialog;
    typeAddress(dialog, QStringLiteral("1.2.3.4:5"));
    addresses(dialog)->setCurrentIndex(0);
    // Puts the text in explicitly, so the empty editor at the end can only come from the removal.
    edit(dialog, "edtTradeServer")->setText(QStringLiteral("1.2.3.4:5"));
    dialog.findChild<QPushButton *>(QStringLiteral("btnTradeServerDelete"))->click();
    EXPECT_EQ(addresses(dialog)->count(), 0);
    EXPECT_TRUE(edit(dialog, "edtTradeServer")->text().isEmpty());
}

// The codes are read from the item data, and their order matters: the add test picks index 4 and
// expects "QS" to be stored.
TEST_F(CustomBrokerDialogTest, InterfaceTypesInTableOrder)
{
    CustomBrokerDialog dialog;
    QComboBox *types = dialog.findChild<QComboBox *>(QStringLiteral("cboBrokerType"));
    QStringList codes;
    for (int i = 0; i < types->count(); ++i)
        codes.append(types->itemData(i).toString());
    EXPECT_EQ(codes, (QStringList{"VKT", "VKTSIM", "RH", "JYS", "QS", "CYD", "WH", "VKTOUT"}));
    EXPECT_EQ(types->currentIndex(), 0);
}

// Checks both places a refused save could leave a trace: the manager's custom list and, for the
// edit at the end, the database table.
TEST_F(CustomBrokerDialogTest, RefusedSavesLeaveListUnchanged)
{
    struct Case {
        const char *name;
        QString serverName;
        QString brokerId;
        QString address;
        QString text;
    };
    // Each case leaves exactly one input blank and the others valid, so the message can only come
    // from that input. The missing address is an empty string, which fill does not add.
    const Case cases[] = {
        {"blank name", QStringLiteral("   "), QStringLiteral("1234"), QStringLiteral("1.2.3.4:5"),
         QStringLiteral("服务器名称输入为空")},
        {"blank broker id", QStringLiteral("我的"), QStringLiteral(" "), QStringLiteral("1.2.3.4:5"),
         QStringLiteral("经纪商号输入为空")},
        {"no address", QStringLiteral("我的"), QStringLiteral("1234"), QString(), QStringLiteral("交易前置尚未添加")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        environment->boxes.clear();
        CustomBrokerDialog dialog;
        fill(dialog, c.serverName, c.brokerId, c.address);
        save(dialog);
        EXPECT_EQ(boxTexts(), QStringList{c.text});
        // Rejected is also the result of a dialog that was never finished, so this shows the
        // refused save did not accept it.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(environment->brokers.getBrokerInfoList(QStringLiteral("custom")).isEmpty());
    }

    // An edit of a server the manager does not hold is refused by it.
    environment->boxes.clear();
    CustomBrokerDialog dialog;
    // Mode 1 makes the dialog edit the broker it was given. All inputs are valid, so the refusal
    // comes from id 77 being unknown and not from the form's own checks.
    dialog.mode = 1;
    dialog.broker.id = TradeBrokerInfoManager::customBrokerId(77);
    dialog.broker.brokerName = QStringLiteral("不存在");
    dialog.broker.brokerCode = QStringLiteral("1");
    dialog.broker.tradeAddresses = QStringList{QStringLiteral("1.2.3.4:5")};
    dialog.loadBroker();
    save(dialog);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("服务器端发生错误")});
    EXPECT_EQ(environment->boxes[0].title, QStringLiteral("添加错误"));
    EXPECT_TRUE(environment->brokers.getBrokerInfoList(QStringLiteral("custom")).isEmpty());
    EXPECT_TRUE(sqliteRows().isEmpty());
}

// The second half edits the very row the first half stored, so the id and the single row show that
// saving an edit replaces and does not add.
TEST_F(CustomBrokerDialogTest, AddThenEditStoresRowInDatabase)
{
    {
        CustomBrokerDialog dialog;
        // The spaces around the name must be gone in what is stored, as the comparisons below
        // show.
        fill(dialog, QStringLiteral(" 我的服务器 "), QStringLiteral("A1b2"), QStringLiteral("10.0.0.1:41205"));
        typeAddress(dialog, QStringLiteral("10.0.0.2:41206"));
        // Index 4 is "QS" in the order checked by the interface type test.
        dialog.findChild<QComboBox *>(QStringLiteral("cboBrokerType"))->setCurrentIndex(4);
        save(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("自定义服务器添加成功")});
    }
    QList<BrokerModel> custom = environment->brokers.getBrokerInfoList(QStringLiteral("custom"));
    ASSERT_EQ(custom.size(), 1);
    EXPECT_EQ(custom[0].brokerName, QStringLiteral("我的服务器"));
    EXPECT_EQ(custom[0].serverType, QStringLiteral("QS"));
    EXPECT_TRUE(custom[0].customFlag);
    // Both addresses share one column, joined by a semicolon in the order they were added; the 1
    // is the custom flag.
    EXPECT_EQ(sqliteRows(), QStringLiteral("A1b2|我的服务器|QS|10.0.0.1:41205;10.0.0.2:41206|1|custom"));

    // Editing: the form shows the stored server; a code with a comma shows
    // only its broker id and keeps its first part on saving.
    BrokerModel stored = custom[0];
    stored.brokerCode = QStringLiteral("A,9999");
    // The manager has to hold the changed code before the dialog is opened on it, otherwise the
    // saved result would be compared with a record it does not know.
    ASSERT_TRUE(environment->brokers.updateCustomBrokerInfo(stored));
    environment->boxes.clear();
    CustomBrokerDialog dialog;
    dialog.mode = 1;
    dialog.broker = stored;
    dialog.loadBroker();
    EXPECT_EQ(edit(dialog, "edtBrokerServerName")->text(), QStringLiteral("我的服务器"));
    // From "A,9999" only "9999" is shown, and the save must put "A," back in front, although the
    // editor never displayed it.
    EXPECT_EQ(edit(dialog, "edtBrokerID")->text(), QStringLiteral("9999"));
    EXPECT_EQ(dialog.findChild<QComboBox *>(QStringLiteral("cboBrokerType"))->currentData().toString(),
              QStringLiteral("QS"));
    EXPECT_EQ(addresses(dialog)->count(), 2);
    // Loading a broker also chooses its first address, which then appears in the editor.
    EXPECT_EQ(edit(dialog, "edtTradeServer")->text(), QStringLiteral("10.0.0.1:41205"));
    edit(dialog, "edtBrokerServerName")->setText(QStringLiteral("改名"));
    save(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // An edit reports success with the same text as an add.
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("自定义服务器添加成功")});
    custom = environment->brokers.getBrokerInfoList(QStringLiteral("custom"));
    ASSERT_EQ(custom.size(), 1);
    EXPECT_EQ(custom[0].id, stored.id);
    EXPECT_EQ(custom[0].brokerCode, QStringLiteral("A,9999"));
    EXPECT_EQ(sqliteRows(), QStringLiteral("A,9999|改名|QS|10.0.0.1:41205;10.0.0.2:41206|1|custom"));
}

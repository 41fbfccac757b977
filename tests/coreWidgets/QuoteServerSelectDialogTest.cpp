/*
 * Covers the start-up dialog for choosing a quote server, first as a plain form with a server
 * list, then through chooseMarketServers, which reads an ini file, may run the dialog and leaves
 * its result in process-wide server variables. The fixture gives each test its own temporary ini
 * file and puts those variables back afterwards. Since the dialog blocks its caller, a test has to
 * queue the answering click before it makes the call.
 */
#include "coreWidgets/QuoteServerSelectDialog.h"

#include "util/MarketServerAddress.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Ports and path are the same for every server built here, so only name and address tell them
// apart.
MarketServerAddress server(const QString &name, const QString &ip)
{
    return {name, ip, 32235, 9002, "/vktquote2/"};
}

TEST(QuoteServerSelectDialogTest, FormHasTheGivenWidgets)
{
    QuoteServerSelectDialog dialog;
    EXPECT_EQ(dialog.objectName(), "QuoteServerSelectDialog");
    EXPECT_EQ(dialog.windowTitle(), QString("请选择行情站点"));
    // Equal minimum and maximum sizes make the dialog's size fixed.
    EXPECT_EQ(dialog.minimumSize(), QSize(420, 180));
    EXPECT_EQ(dialog.maximumSize(), QSize(420, 180));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));

    const auto *title = dialog.findChild<QLabel *>("labelTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QString("启动前请选择本次使用的行情站点"));
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(dialog.findChild<QLabel *>("labelInner")->text(), QString("行情站点："));
    EXPECT_EQ(dialog.findChild<QComboBox *>("cmbInnerServer")->minimumSize(), QSize(240, 28));
    EXPECT_EQ(dialog.findChild<QPushButton *>("okButton")->text(), QString("确定"));
    EXPECT_EQ(dialog.findChild<QPushButton *>("cancelButton")->text(), QString("跳过"));
}

TEST(QuoteServerSelectDialogTest, PreselectsTheLastServerWithTheRememberedIP)
{
    const QList<MarketServerAddress> servers = {server("甲", "10.0.0.1"), server("乙", "10.0.0.2"),
                                                server("丙", "10.0.0.2")};
    struct Case
    {
        QString lastInnerIP;
        int index;
    };
    const Case cases[] = {{"10.0.0.2", 2}, {"10.0.0.1", 0}, {"10.0.0.9", 0}, {"", 0}, {"10.0.0.2 ", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lastInnerIP.toStdString());
        QuoteServerSelectDialog dialog;
        dialog.setServers(servers, c.lastInnerIP);
        const auto *combo = dialog.findChild<QComboBox *>("cmbInnerServer");
        ASSERT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->currentIndex(), c.index);
        EXPECT_EQ(combo->itemText(1), QString("乙"));
        EXPECT_EQ(combo->itemData(1).toString(), "10.0.0.2");
        EXPECT_EQ(dialog.selectedServer().Name, servers[c.index].Name);
    }

    // With no servers there is nothing to select, and the result is an invalid address rather than
    // an access outside the list.
    QuoteServerSelectDialog empty;
    empty.setServers({}, "10.0.0.1");
    EXPECT_FALSE(empty.selectedServer().isValid());
}

// Runs the start-up choice against a DefaultConfig.ini in a temporary folder,
// answering the dialog (when one appears) with a button click.
class ChooseMarketServersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // chooseMarketServers overwrites these globals, and without a copy to restore the outcome
        // would leak into later tests.
        savedInner = currentInnerMarketServer;
        savedOuter = currentOuterMarketServer;
        savedConfigured = outerMarketConfigured;
    }

    void TearDown() override
    {
        currentInnerMarketServer = savedInner;
        currentOuterMarketServer = savedOuter;
        outerMarketConfigured = savedConfigured;
    }

    void writeConfig(const QByteArray &text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // Clicks the named button of the dialog once it runs, after choosing index
    // (when not -1); records the index the dialog had preselected.
    void answerWith(const char *button, int index = -1)
    {
        // The zero timer fires only once an event loop runs, here the dialog's own, by which time
        // the dialog is the active modal widget. If no dialog is up, the callback leaves
        // dialogShown false.
        QTimer::singleShot(0, [this, button, index] {
            auto *dialog = qobject_cast<QuoteServerSelectDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialogShown = true;
            auto *combo = dialog->findChild<QComboBox *>("cmbInnerServer");
            // Read before the index is changed, otherwise it would report the test's choice
            // instead of the dialog's.
            preselected = combo->currentIndex();
            if (index >= 0)
                combo->setCurrentIndex(index);
            dialog->findChild<QPushButton *>(button)->click();
        });
    }

    QString lastInnerIP() const
    {
        // A separate settings object on the same path reads the value back, which shows that it
        // was stored under this key.
        QSettings settings(path, QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        return settings.value("MarketAdress/LastInnerIP").toString();
    }

    QTemporaryDir dir;
    // Built from dir, so dir has to stay declared above it.
    QString path = dir.filePath("DefaultConfig.ini");
    bool dialogShown = false;
    int preselected = -1;
    MarketServerAddress savedInner;
    MarketServerAddress savedOuter;
    bool savedConfigured = true;
};

// The remembered address is that of the second inner server, so the dialog should open on index 1.
const QByteArray twoServers = "[Config]\nSegment=vk\n\n[MarketAdress]\n"
                              "Inner1Name=电信\nInner1IP=10.0.0.1\nInner1Port=32235\n"
                              "Inner1HttpPort=9002\nInner1Url=/vktquote2/\n"
                              "Inner2Name=联通\nInner2IP=10.0.0.2\nInner2Port=32236\n"
                              "Inner2HttpPort=9003\nInner2Url=/vktquote3/\n"
                              "Outer1IP=10.0.1.1\nOuter1Port=32235\nOuter1HttpPort=9033\n"
                              "Outer1Url=/vktquote2/\nLastInnerIP=10.0.0.2\n";

TEST_F(ChooseMarketServersTest, AcceptRemembersTheChosenServer)
{
    writeConfig(twoServers);
    answerWith("okButton", 0);
    QuoteServerSelectDialog::chooseMarketServers(path);

    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(preselected, 1);
    EXPECT_EQ(currentInnerMarketServer.Name, QString("电信"));
    EXPECT_EQ(currentInnerMarketServer.IP, "10.0.0.1");
    EXPECT_EQ(lastInnerIP(), "10.0.0.1");
    EXPECT_EQ(currentOuterMarketServer.IP, "10.0.1.1");
    EXPECT_TRUE(outerMarketConfigured);
}

TEST_F(ChooseMarketServersTest, SkipKeepsTheDefaultAndTheRememberedIP)
{
    writeConfig(twoServers);
    // Another server is picked before skipping, to show that the pick is dropped.
    answerWith("cancelButton", 0);
    QuoteServerSelectDialog::chooseMarketServers(path);

    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(currentInnerMarketServer.IP, defaultInnerMarketServer().IP);
    // The first configured server is named 电信, so this name shows that the built-in default is in
    // use and not the first entry of the file.
    EXPECT_EQ(currentInnerMarketServer.Name, QString("行情站点1"));
    EXPECT_EQ(lastInnerIP(), "10.0.0.2");
    // Both sizes are in bytes, as the text is a QByteArray, so the Chinese names do not distort
    // the comparison.
    EXPECT_EQ(QFile(path).size(), twoServers.size());
}

TEST_F(ChooseMarketServersTest, NoConfiguredServerMeansNoDialog)
{
    for (const bool fileExists : {true, false}) {
        SCOPED_TRACE(fileExists);
        if (fileExists)
            writeConfig("[Config]\nSegment=vk\n");
        else
            QFile::remove(path);
        // Cleared in each round, so the default found below was set by this call and not left over
        // from the round before.
        currentInnerMarketServer = MarketServerAddress();
        answerWith("okButton");
        QuoteServerSelectDialog::chooseMarketServers(path);
        // With no dialog to run an event loop the queued click is still pending. It is let run
        // here, where it finds no modal widget, instead of firing after the fixture is gone.
        QApplication::processEvents();

        EXPECT_FALSE(dialogShown);
        EXPECT_EQ(currentInnerMarketServer.Name, QString("行情站点1"));
        EXPECT_TRUE(currentInnerMarketServer.isValid());
        EXPECT_EQ(currentOuterMarketServer.Name, QString("外盘站点1"));
        EXPECT_FALSE(outerMarketConfigured);
        // A missing file must not be created just by looking for servers.
        EXPECT_EQ(QFile::exists(path), fileExists);
    }
}

} // namespace

/*
 * Runs the complete client inside the test process against a simulator. SetUp starts the servers
 * and writes a configuration for them; runClient() then wraps runStartup() in a capture of the
 * terminal and reads the log once the client has stopped. The script runs from a timer inside the
 * main window's event loop, and closeClient() ends that loop. Modal dialogs block whoever opens
 * them, so their handlers are registered before the click or call that brings them up.
 */
#include "ClientRunFixture.h"

#include "ClientStartup.h"
#include "ClientWiring.h"

#include "coreWidgets/QuoteServerSelectDialog.h"
#include "db/LocalDBManager.h"
#include "form/MainForm.h"
#include "form/trade/NormalInputWidget.h"
#include "support/ClientInput.h"
#include "support/ModalDialog.h"
#include "support/OutputCapture.h"
#include "support/SimulatedClientConfig.h"
#include "support/WaitFor.h"
#include "util/DataDirectory.h"
#include "util/ExitOrder.h"
#include "util/LogConfig.h"
#include "util/PooledTask.h"
#include "util/QtMessageLog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

void ClientRunFixture::SetUp()
{
    if (!PythonSimulatorProcess::pythonAvailable())
        GTEST_SKIP() << "no python3";
    ASSERT_TRUE(dataDir.isValid());
    // A program version below any real one: the upgrade service offers
    // nothing, and start-up goes on as it does at a trader's desk.
    ASSERT_TRUE(sim.start({"--market-port", "0", "--market-tcp-port", "0", "--broker-port", "0",
                           "--broker-control-port", "0", "--match-interval", "0.2", "--program-version", "0.0.0.1",
                           "--live-session"}))
        << sim.errorText().toStdString();
    // Comes after the start because the ports were requested as 0, so the real ones are known only
    // from the running simulator.
    ASSERT_TRUE(SimulatedClientConfig::write(dataDir.path(), sim));
    // Set before any part of the client runs, so that its database, key file and logs land in the
    // temporary folder.
    DataDirectory::setPath(dataDir.path());
    LocalDBManager::instance()->setPasswordKeyFile(dataDir.filePath(QStringLiteral("accounts.key")));
}

void ClientRunFixture::TearDown()
{
    // GoogleTest calls TearDown after a skipped or failed SetUp too. The exit work runs while the
    // data path still points at the test's folder.
    ExitOrder::run();
    DataDirectory::setPath(QString());
}

// Asks the simulator anew on each call, so a wait can poll it for the next order.
QList<QJsonObject> ClientRunFixture::orderInserts() const
{
    QList<QJsonObject> records;
    for (const QJsonObject &request : sim.received(QStringLiteral("ReqOrderInsert")))
        records.append(request.value("record").toObject());
    return records;
}

// Reads the files as they are at the call, and only finds them until TearDown resets the data
// path.
ClientRunLog ClientRunFixture::runLog() const
{
    return ClientRunLog(DataDirectory::filePath(QStringLiteral("logs")));
}

int ClientRunFixture::runClient()
{
    QtMessageLog::install();
    configureLogging();
    // Captures from here until finish(), which covers start-up, the script and the stopping of the
    // threads.
    OutputCapture terminal;
    EXPECT_TRUE(terminal.capturing());
    const int code = runStartup();
    const QByteArray printed = terminal.finish();
    // Puts back Qt's default handler, which writes to the terminal; done earlier, it could bring
    // late messages into the capture.
    qInstallMessageHandler(nullptr);
    EXPECT_TRUE(printed.isEmpty()) << "on the terminal:\n" << printed.toStdString();
    const ClientRunLog log = runLog();
    EXPECT_FALSE(log.isEmpty());
    for (const QString &line : log.unnamedErrors())
        ADD_FAILURE() << "an ERROR line no failure asks for: " << line.toStdString();
    return code;
}

int ClientRunFixture::runStartup()
{
    ClientWiring::installLayerLookups();
    ClientStartup startup;
    // The program's wiring comes first, so that the hooks set below are the ones that stay.
    ClientWiring::wireStartup(startup);
    // A stop of start-up fails the test instead of waiting on a box.
    startup.showMessage = [](QMessageBox::Icon, const QString &title, const QString &text) {
        ADD_FAILURE() << title.toStdString() << ": " << text.toStdString();
    };
    startup.runMainWindow = [this] {
        MainForm form;
        // Points to an object on the stack, so it is cleared again before the form is destroyed.
        g_mainForm = &form;
        form.show();
        // Fires once exec() is running. The client is closed even when the script returned early
        // on a failed assertion; otherwise the loop would not end.
        QTimer::singleShot(0, &form, [this, &form] {
            script(form);
            closeClient(form);
        });
        const int code = QCoreApplication::exec();
        g_mainForm = nullptr;
        return code;
    };
    // Registered before run(), since the server dialog opens inside it and waits for its button.
    onModal<QuoteServerSelectDialog>(
        [](QuoteServerSelectDialog *dialog) {
            ClientInput::clickCentre(dialog->findChild<QPushButton *>("okButton"));
        },
        QDeadlineTimer(kLimitMs));
    const int code = startup.run();
    // Pool jobs and threads end before the return, so runClient() reads a log that is no longer
    // growing.
    PooledTask::waitForDone();
    ExitOrder::stopThreads();
    return code;
}

void ClientRunFixture::closeClient(MainForm &form)
{
    // The click on the close button opens a question and returns only after it is answered, so the
    // answer is prepared first.
    onModal<QMessageBox>([](QMessageBox *box) { ClientInput::clickCentre(box->button(QMessageBox::Ok)); },
                         QDeadlineTimer(kLimitMs));
    ClientInput::clickCentre(form.findChild<QPushButton *>(QStringLiteral("btnClose")));
    EXPECT_TRUE(form.isHidden());
    // Ends exec() even if the window did not close, so that a failure above does not hang the run.
    QCoreApplication::quit();
}

void ClientRunFixture::chooseInstrument(NormalInputWidget *entry, const QString &id)
{
    auto *box = entry->findChild<QLineEdit *>(QStringLiteral("edtInstrumentID"));
    // A new instrument causes two jobs, its registration and its snapshot; typing the one already
    // shown causes none. From "rb2405" to "m2405" the wait below needs 2 signals.
    const int jobs = box->text() == id ? 0 : 2;
    // Watches before the typing starts, so that a job finished early is counted.
    QSignalSpy registeredAndFetched(entry, &NormalInputWidget::quoteJobFinished);
    ASSERT_TRUE(ClientInput::typeInto(box, id));
    QTest::keyClick(box, Qt::Key_Return);
    auto *price = entry->findChild<QLabel *>(QStringLiteral("lblBuyPrice"));
    const auto isPrice = [](const QString &text) {
        bool ok = false;
        const double value = text.toDouble(&ok);
        return ok && value > 0;
    };
    // The price alone proves little, because the label may still show the previous instrument's;
    // the finished jobs tell that the new one has arrived.
    ASSERT_TRUE(waitFor(
        [&] { return box->text() == id && isPrice(price->text()) && registeredAndFetched.count() >= jobs; },
        kLimitMs))
        << box->text().toStdString() << " " << price->text().toStdString() << " " << registeredAndFetched.count();
}

#include "ClientStartup.h"
#include "ClientWiring.h"
#include "form/MainForm.h"
#include "platform/CrashHandler.h"
#include "platform/FileLock.h"
#include "platform/HeapSettings.h"
#include "util/ExitOrder.h"
#include "util/LogConfig.h"
#include "util/QtMessageLog.h"
#include "util/UiScale.h"

#include <QApplication>
#include <QFont>
#include <QScreen>
#include <QSplashScreen>
#include <QTranslator>

#include <easylogging++.h>

#include <clocale>

namespace {
bool loggingInitialised = false;

void initialiseLogging(int argc, char *argv[])
{
    if (loggingInitialised)
        return;
    START_EASYLOGGINGPP(argc, argv);
    std::setlocale(LC_ALL, "");
    configureLogging();
    loggingInitialised = true;
}
} // namespace

int main(int argc, char *argv[])
{
    // Declared first, so that the data folder stays this process's until
    // every singleton has ended (they write the database as they end).
    FileLock dataFolderLock;
    // So that the singletons end after the application object.
    ExitOrder::Guard exitOrder;
    // Qt's messages go to the log from the first one, the application
    // object's own included; they wait for the file until it is configured.
    QtMessageLog::install();
    // Before any thread allocates: frame-sized blocks give their pages back.
    const bool largeBlocksReturn = HeapSettings::returnLargeBlocks();

    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);

    QTranslator translator;
    if (translator.load(QCoreApplication::applicationDirPath() + "/qt_zh_CN.qm"))
        app.installTranslator(&translator);

    uiScaleFactor = QGuiApplication::primaryScreen()->logicalDotsPerInch() / 96.0;

    // Before anything of the data folder is opened, its log included: a
    // second client there stops here.
    ClientStartup startup;
    if (!startup.claimDataFolder(&dataFolderLock))
        return ClientStartup::dataFolderInUseCode;

    initialiseLogging(argc, argv);
    if (!largeBlocksReturn)
        LOG(WARNING) << "大内存块归还系统的设置失败，内存占用可能随使用增长";
    if (!CrashHandler::install())
        LOG(ERROR) << "崩溃转储处理程序安装失败";
    ClientWiring::installLayerLookups();

    QSplashScreen splash(QPixmap(":/VorbekClient/images/pelmor_splash.jpg"));
    splash.setFont(QFont("microsoft yahei", 12));
    splash.show();

    startup.showSplashMessage = [&splash](const QString &text) {
        splash.showMessage(text, Qt::AlignHCenter | Qt::AlignBottom | Qt::AlignVCenter, Qt::white);
    };
    ClientWiring::wireStartup(startup);
    startup.runMainWindow = [&splash, &app] {
        MainForm mainForm;
        g_mainForm = &mainForm;
        mainForm.show();
        splash.finish(&mainForm);
        const int code = app.exec();
        g_mainForm = nullptr;
        return code;
    };
    const int code = startup.run();
    // Every manager's thread ends here, on every path out of start-up, while
    // the application object still exists, and with them the global pool's
    // tasks (the quote views' last deregistrations among them), which call
    // the managers; the singletons themselves end after the application
    // object (exitOrder).
    ExitOrder::stopThreads();
    return code;
}

#include "ClientStartup.h"
#include "MetaTypeRegistration.h"
#include "form/MainForm.h"
#include "form/trade/MiniInputWidget.h"
#include "localctp/chuangyida/CYDJYSCTPObjects.h"
#include "localctp/localmanager/LOCAccountDirectory.h"
#include "localctp/localunit/LOCBrokerDirectory.h"
#include "localctp/quanshang/QSRHCTPObjects.h"
#include "localctp/velkranto/VelkrantoCTPObjects.h"
#include "localctp/wenhua/WenHuaCTPObjects.h"
#include "manager/market/MarketCombinationManager.h"
#include "manager/market/MarketExchangeManager.h"
#include "manager/market/MarketInstrumentManager.h"
#include "manager/market/MarketManager.h"
#include "manager/market/MarketProductManager.h"
#include "manager/trade/TradeBrokerInfoManager.h"
#include "manager/trade/TraderDataAccountDirectory.h"
#include "platform/CrashHandler.h"
#include "util/ExitOrder.h"
#include "message/market/HttpCommUtil.h"
#include "util/LogConfig.h"
#include "util/MarketServerAddress.h"
#include "coreWidgets/QuoteServerSelectDialog.h"
#include "util/UiScale.h"

#include <QApplication>
#include <QFont>
#include <QScreen>
#include <QSplashScreen>
#include <QTranslator>
#include <QThreadPool>

#include <easylogging++.h>

#include <clocale>
#include <memory>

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
    // Declared first so that the singletons end after the application object.
    ExitOrder::Guard exitOrder;

    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);

    QTranslator translator;
    if (translator.load(QCoreApplication::applicationDirPath() + "/qt_zh_CN.qm"))
        app.installTranslator(&translator);

    uiScaleFactor = QGuiApplication::primaryScreen()->logicalDotsPerInch() / 96.0;

    initialiseLogging(argc, argv);
    if (!CrashHandler::install())
        LOG(ERROR) << "崩溃转储处理程序安装失败";
    registerMetaTypes();
    // The trade engine builds adapters by kind and finds an account's broker
    // through lookups installed from above it.
    installVelkrantoCTPObjects();
    installCYDJYSCTPObjects();
    installWenHuaCTPObjects();
    installQSRHCTPObjects();
    LOCBrokerDirectory::install([](qint64 id) { return TradeBrokerInfoManager::instance()->getBrokerInfo(id); });
    // Close-and-reverse and delayed orders read the accounts through it.
    LOCAccountDirectory::install(std::make_shared<TraderDataAccountDirectory>(TraderDataManager::instance()));
    // The chart windows carry the compact order widget of the layer above them.
    MiniInputWidget::installChartPanelFactory();

    QSplashScreen splash(QPixmap(":/VorbekClient/images/pelmor_splash.jpg"));
    splash.setFont(QFont("microsoft yahei", 12));
    splash.show();

    ClientStartup startup;
    startup.showSplashMessage = [&splash](const QString &text) {
        splash.showMessage(text, Qt::AlignHCenter | Qt::AlignBottom | Qt::AlignVCenter, Qt::white);
    };
    startup.managers = ClientStartup::productionManagers();
    startup.chooseMarketServers = [](const QString &configPath) {
        QuoteServerSelectDialog::chooseMarketServers(configPath);
    };
    startup.chosenServerName = [] { return currentInnerMarketServer.Name; };
    startup.chosenServerIP = [] { return currentInnerMarketServer.IP; };
    startup.chosenServerPort = [] { return currentInnerMarketServer.Port; };

    MarketManager *market = MarketManager::instance();
    startup.initMarketManager = [market] {
        // The reference data the market thread fills and reads: created here
        // on the GUI thread before that thread starts.
        MarketExchangeManager::instance();
        MarketProductManager::instance();
        MarketInstrumentManager::instance();
        MarketCombinationManager::instance();
        market->init();
    };
    startup.enableOuterMarketAsConfigured = [market] { market->outerMarketEnabled = outerMarketConfigured; };
    startup.connectMarketProgress = [market](QObject *context, std::function<void(const QString &)> onText) {
        QObject::connect(market, &MarketManager::signalMarketManagerInit, context, onText);
    };
    startup.startQuote = [market](const QString &ip, int port) { emit market->signalStartQuote(ip, port); };
    startup.marketStatus = [market] { return int(market->getStatus()); };
    startup.waitWithEvents = [](int ms) { HttpCommUtil::waitWithEvents(ms); };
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
    // The quote views hand their last deregistrations to the global pool as
    // they close; those calls end while the managers they call still exist.
    QThreadPool::globalInstance()->waitForDone();
    // Every manager's thread ends here, on every path out of start-up, while
    // the application object still exists; the singletons themselves end
    // after it (exitOrder).
    ExitOrder::stopThreads();
    return code;
}

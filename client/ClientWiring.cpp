#include "ClientWiring.h"

#include "ClientStartup.h"
#include "MetaTypeRegistration.h"
#include "coreWidgets/QuoteServerSelectDialog.h"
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
#include "manager/trade/TraderDataManager.h"
#include "message/market/HttpCommUtil.h"
#include "util/MarketServerAddress.h"

#include <memory>

void ClientWiring::installLayerLookups()
{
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
}

void ClientWiring::wireStartup(ClientStartup &startup)
{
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
}

/*
 * Gives the dialogs their managers and message boxes through one process-wide set of overrides.
 * Each accessor looks at that set when called and falls back to the singleton or a real
 * QMessageBox where the member is unset, so install() and reset() take effect from the next call
 * on. A reference obtained earlier still points to the earlier manager.
 */
#include "form/trade/panel/TradeDialogServices.h"

#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/UserSettingManager.h"
#include "manager/market/MarketManager.h"
#include "manager/trade/TradeAccountInfoManager.h"
#include "manager/trade/TradeBrokerInfoManager.h"
#include "manager/trade/TraderDataManager.h"

#include <QPushButton>

namespace {
TradeDialogServices &installed()
{
    // Created on first use with its members unset, which selects the fallbacks.
    static TradeDialogServices services;
    return services;
}
} // namespace

// Replaces the whole set, not single members: what the given struct leaves unset falls back again,
// even if an earlier install() had set it. The managers are held as plain pointers, so they must
// outlive their use here.
void TradeDialogServices::install(const TradeDialogServices &services)
{
    installed() = services;
}

void TradeDialogServices::reset()
{
    installed() = TradeDialogServices();
}

TraderDataManager &TradeDialogServices::traderDataManager()
{
    TraderDataManager *manager = installed().traderData;
    return manager ? *manager : *TraderDataManager::instance();
}

LOCTradeProcessManager &TradeDialogServices::tradeEngine()
{
    LOCTradeProcessManager *engine = installed().engine;
    return engine ? *engine : *LOCTradeProcessManager::instance();
}

TradeBrokerInfoManager &TradeDialogServices::brokerManager()
{
    TradeBrokerInfoManager *brokers = installed().brokers;
    return brokers ? *brokers : *TradeBrokerInfoManager::instance();
}

TradeAccountInfoManager &TradeDialogServices::accountManager()
{
    TradeAccountInfoManager *accounts = installed().accounts;
    return accounts ? *accounts : *TradeAccountInfoManager::instance();
}

UserSettingManager &TradeDialogServices::userSettingManager()
{
    UserSettingManager *settings = installed().userSettings;
    return settings ? *settings : *UserSettingManager::instance();
}

bool TradeDialogServices::outerMarketConfigured()
{
    if (installed().outerMarketEnabled)
        return installed().outerMarketEnabled();
    return MarketManager::instance()->outerMarketEnabled;
}

void TradeDialogServices::message(QMessageBox::Icon icon, const QString &title, const QString &text,
                                  QWidget *parent)
{
    if (installed().showMessage) {
        installed().showMessage(icon, title, text, parent);
        return;
    }
    // exec() returns when the box is closed, so the caller's next statement runs after the trader
    // has answered.
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

bool TradeDialogServices::question(const QString &text, const QString &informativeText, QWidget *parent)
{
    if (installed().confirm)
        return installed().confirm(text, informativeText, parent);
    QMessageBox box(parent);
    box.setText(text);
    box.setInformativeText(informativeText);
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    // The buttons exist only after setStandardButtons(); before it, button() would return null.
    box.button(QMessageBox::Ok)->setText(QObject::tr("确定"));
    box.button(QMessageBox::Cancel)->setText(QObject::tr("取消"));
    return box.exec() == QMessageBox::Ok;
}

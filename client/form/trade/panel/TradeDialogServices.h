#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class LOCTradeProcessManager;
class QWidget;
class TradeAccountInfoManager;
class TradeBrokerInfoManager;
class TraderDataManager;
class UserSettingManager;

// The managers and message boxes the account, broker and settlement dialogs
// use. The client leaves every member unset: the process-wide instances and
// the standard message box serve. Tests install their own managers and
// record the boxes instead of running them modally.
//
// Threads: GUI thread only.
struct TradeDialogServices
{
    TraderDataManager *traderData = nullptr;
    LOCTradeProcessManager *engine = nullptr;
    TradeBrokerInfoManager *brokers = nullptr;
    TradeAccountInfoManager *accounts = nullptr;
    UserSettingManager *userSettings = nullptr;
    // Whether the overseas market is configured (MarketManager).
    std::function<bool()> outerMarketEnabled;
    // A modal box with one OK button.
    std::function<void(QMessageBox::Icon icon, const QString &title, const QString &text, QWidget *parent)>
        showMessage;
    // A modal OK/Cancel question; true for OK.
    std::function<bool(const QString &text, const QString &informativeText, QWidget *parent)> confirm;

    static void install(const TradeDialogServices &services);
    static void reset();

    static TraderDataManager &traderDataManager();
    static LOCTradeProcessManager &tradeEngine();
    static TradeBrokerInfoManager &brokerManager();
    static TradeAccountInfoManager &accountManager();
    static UserSettingManager &userSettingManager();
    static bool outerMarketConfigured();
    static void message(QMessageBox::Icon icon, const QString &title, const QString &text,
                        QWidget *parent = nullptr);
    static bool question(const QString &text, const QString &informativeText, QWidget *parent = nullptr);
};

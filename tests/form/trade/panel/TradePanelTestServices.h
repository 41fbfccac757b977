/*
 * Builds a set of panel services that needs neither a login nor a visible box. The constructor
 * points the services at an engine and trader data held in the same object, and fills the
 * callbacks with lambdas. Those write what the panel reports into string lists and take their
 * replies from two flags, so a test sets the flags before it acts and reads the lists afterwards.
 */
#pragma once

#include "form/trade/panel/TradePanelServices.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataManager.h"

#include <QStringList>

#include <memory>

// Trader data and an engine of the test's own (no account runs), with the
// boxes and the log view recorded instead of shown.
struct TradePanelTestServices {
    // The lambdas capture this, so the object must stay where it was built: a copy's callbacks
    // would still write into the first object's lists.
    TradePanelTestServices()
    {
        services.traderData = &traderData;
        services.engine = &engine;
        services.addLog = [this](int level, const QString &text) { logs.append(QString("%1 %2").arg(level).arg(text)); };
        services.ask = [this](QWidget *, const QString &title, const QString &) {
            asked.append(title);
            return answer;
        };
        services.askYesNo = [this](QWidget *, const QString &title, const QString &, const QString &) {
            asked.append(title);
            return answer;
        };
        services.message = [this](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
            messages.append(title + "|" + text);
        };
        // Answered at once, as a store that is never held would.
        services.saveAccount = [this](const AccountModel &, unsigned, TradePanelServices::StoreAnswer answer) {
            // The parameter hides the member of the same name here, so the outcome comes from
            // saveSucceeds and not from the reply meant for the boxes.
            answer(saveSucceeds, QString());
        };
        services.deleteStoredAccount = [](qint64, TradePanelServices::StoreAnswer answer) { answer(true, QString()); };
        services.broker = [](qint64) { return BrokerModel(); };
    }

    // A quote of the instrument asked for, with these best prices.
    static std::function<InstrumentQuoteModel(const QString &)> fixedQuote(double bid, double ask)
    {
        // Both prices are captured by value, so the function stays valid after fixedQuote returns.
        return [bid, ask](const QString &id) {
            InstrumentQuoteModel q;
            q.instrumentID = id;
            q.bidPrice1 = bid;
            q.askPrice1 = ask;
            return q;
        };
    }

    TraderDataManagerTypes::TraderData *add(qint64 id, const QString &name, TraderStatus status, bool selected = true)
    {
        AccountModel account;
        account.id = id;
        account.accountName = name;
        account.selected = selected;
        TraderDataManagerTypes::TraderData *data = traderData.addAccount(account);
        traderData.slotLOCTraderStatusChanged(QString::number(id), status);
        return data;
    }

    LOCTradeProcessManager engine;
    RiskSettingManager risk;
    // Takes the addresses of engine and risk, hence their place above it: members are built in
    // this order and destroyed in reverse.
    TraderDataManager traderData{&engine, &risk};
    TradePanelServices services;
    QStringList logs;
    QStringList asked;
    QStringList messages;
    bool answer = true;
    bool saveSucceeds = true;
};

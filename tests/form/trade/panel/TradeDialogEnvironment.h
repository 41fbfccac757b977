#pragma once

#include "support/StoreSettle.h"

#include "form/trade/panel/TradeDialogServices.h"
#include "localctp/localmanager/LOCTradeProcessManager.h"
#include "manager/UserSettingManager.h"
#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TradeAccountInfoManager.h"
#include "manager/trade/TradeBrokerInfoManager.h"
#include "manager/trade/TraderDataManager.h"
#include "manager/trade/TradingLoginState.h"
#include "util/DataDirectory.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// What the account, broker and settlement dialogs run on in a test:
// managers of the test's own over the given trade engine (the data
// directory and client.sqlite are the test's), the message boxes recorded
// instead of shown, the login state cleared.
class TradeDialogEnvironment
{
public:
    struct Box {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };

    explicit TradeDialogEnvironment(LOCTradeProcessManager *engine)
        : userSettings(DataDirectory::filePath(QStringLiteral("user.ini")))
        , traderData(engine, &risk)
    {
        traderData.init();
        TradeDialogServices services;
        services.traderData = &traderData;
        services.engine = engine;
        services.brokers = &brokers;
        services.accounts = &accounts;
        services.userSettings = &userSettings;
        services.outerMarketEnabled = [this] { return outerMarket; };
        services.showMessage = [this](QMessageBox::Icon icon, const QString &title, const QString &text, QWidget *) {
            boxes.push_back({icon, title, text});
        };
        services.confirm = [this](const QString &, const QString &informative, QWidget *) {
            questions.append(informative);
            return confirmAnswer;
        };
        TradeDialogServices::install(services);
        TradingLoginState::clearLogin();
    }

    ~TradeDialogEnvironment()
    {
        TradeDialogServices::reset();
        TradingLoginState::clearLogin();
    }

    // BrokerConfig.ini with these "|"-joined entries, then the broker list
    // (with the custom brokers of the database).
    void loadBrokers(const QStringList &entries)
    {
        const QString path = DataDirectory::filePath(QStringLiteral("BrokerConfig.ini"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((QStringLiteral("12\n[Broker]\nBrokerListStr=\"") + entries.join(QLatin1Char('|'))
                    + QStringLiteral("\"\n"))
                       .toUtf8());
        file.close();
        brokers.initBrokerInfo(path);
        settleStore();
        ASSERT_TRUE(brokers.customBrokersRead());
    }

    // Runs action on the next modal dialog of that class once its exec()
    // has started and it takes input; the action must close it. Looked for
    // for up to 30 s: a login at a front that takes a query a second takes
    // seconds before its dialog comes.
    template <class Dialog>
    static void onModal(std::function<void(Dialog *)> action, int attempts = kModalAttempts)
    {
        QTimer::singleShot(attempts == kModalAttempts ? 0 : 10, [action, attempts] {
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            if (dialog && dialog->isEnabled()) {
                action(dialog);
                return;
            }
            if (attempts > 0)
                onModal<Dialog>(action, attempts - 1);
        });
    }

    static constexpr int kModalAttempts = 3000;

    QStringList boxTexts() const
    {
        QStringList texts;
        for (const Box &box : boxes)
            texts.append(box.text);
        return texts;
    }

    RiskSettingManager risk;
    TradeBrokerInfoManager brokers;
    TradeAccountInfoManager accounts;
    UserSettingManager userSettings;
    TraderDataManager traderData;
    bool outerMarket = true;
    bool confirmAnswer = true;
    std::vector<Box> boxes;
    QStringList questions;
};

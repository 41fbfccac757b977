#pragma once

#include "model/AccountModel.h"
#include "model/BrokerModel.h"

#include <QString>
#include <QStringList>

#include <mutex>

// What a trading unit logs in with: its trade id, the account and its
// broker, and the texts the adapter connects with (user, password, broker
// code, auth code, app id, product info, the trade fronts). Set from the
// account (take), the secrets cleared as a login cycle ends.
//
// Threads: set and cleared on the GUI thread (the teardown on the unit's
// thread too), read by the unit's thread and the manager's; under the
// texts' own lock. Neither the book's lock nor the logger's is taken under
// it: the book logs under its lock, and a log line may read the account's
// name. The trade id is written before the unit is listed by the manager
// and then only with the same text: read freely from every thread.
class LOCUnitLoginTexts
{
public:
    // The texts the adapter connects with.
    struct Connection
    {
        QString brokerCode, userId, password, appId, authCode, productInfo;
        QStringList fronts;
    };

    void setTradeId(const QString &id);
    const QString &tradeID() const { return m_tradeID; }
    // The account and its broker; with the texts of a known kind.
    void take(const AccountModel &account, const BrokerModel &broker, bool withTexts);
    // The end of a login cycle: the secrets and the broker go, the account
    // (its name, for the next start) stays.
    void clearSecrets();

    AccountModel account() const;
    QString accountName() const;
    QString userId() const;
    // Whether the texts a login needs are there (with the app id and the
    // auth code where the kind needs them).
    bool complete(bool withAppIdAndAuthCode) const;
    Connection connection() const;

private:
    mutable std::mutex mutex;
    QString m_tradeID;
    AccountModel accountModel;
    BrokerModel brokerModel;
    Connection texts;
};

/*
 * Keeps the account, its broker and the login texts drawn from both behind one mutex, and gives
 * callers copies. take() fills them, complete() tells whether the texts suffice, connection()
 * gives one consistent set of them, and clearSecrets() empties that set again.
 */
#include "localctp/localunit/LOCUnitLoginTexts.h"

void LOCUnitLoginTexts::setTradeId(const QString &id)
{
    std::lock_guard<std::mutex> lock(mutex);
    // An equal id is not written again: tradeID() hands out a reference without the lock, and a
    // rewrite could disturb a thread reading it.
    if (m_tradeID != id)
        m_tradeID = id;
}

void LOCUnitLoginTexts::take(const AccountModel &account, const BrokerModel &broker, bool withTexts)
{
    std::lock_guard<std::mutex> lock(mutex);
    brokerModel = broker;
    accountModel = account;
    // The earlier texts stay as they are, so after clearSecrets() complete() goes on returning
    // false.
    if (!withTexts)
        return;
    texts.userId = account.accountName;
    texts.password = account.password;
    texts.appId = account.appId;
    texts.authCode = account.authCode;
    texts.productInfo = account.productInfo;
    texts.brokerCode = broker.brokerCode;
    texts.fronts = broker.tradeAddresses;
}

void LOCUnitLoginTexts::clearSecrets()
{
    std::lock_guard<std::mutex> lock(mutex);
    texts = Connection();
    brokerModel = BrokerModel();
}

AccountModel LOCUnitLoginTexts::account() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return accountModel;
}

QString LOCUnitLoginTexts::accountName() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return accountModel.accountName;
}

QString LOCUnitLoginTexts::userId() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return texts.userId;
}

bool LOCUnitLoginTexts::complete(bool withAppIdAndAuthCode) const
{
    std::lock_guard<std::mutex> lock(mutex);
    const bool basic = !texts.brokerCode.isEmpty() && !texts.userId.isEmpty() && !texts.password.isEmpty();
    return basic && (!withAppIdAndAuthCode || (!texts.appId.isEmpty() && !texts.authCode.isEmpty()));
}

LOCUnitLoginTexts::Connection LOCUnitLoginTexts::connection() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return texts;
}

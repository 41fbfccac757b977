#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One trading account that the user keeps in the client. Its id, as decimal
// text, identifies the account in the trade engine and in the trader data.
class AccountModel
{
public:
    // Log text of the account; the password is deliberately left out.
    QString toString() const;

    // Id of the stored row.
    qint64 id = 0;
    // Client user under which the account is stored.
    QString mainAccountName;
    // BrokerModel::id of the account's broker.
    qint64 brokerId = 0;
    // Ticked in the account panel (stored).
    bool selected = false;
    // Login name at the broker.
    QString accountName;
    // Plain text in memory only; stored encrypted.
    QString password;
    // The stored password could not be deciphered: password is empty and
    // the user must enter it again before the account logs in.
    bool passwordNeeded = false;
    QString appId;
    QString authCode;
    QString productInfo;
    // Month "yyyyMM" of the last confirmed settlement statement; equal to the
    // current month, the trading window confirms the statement by itself.
    QString memo;
    // Volume ratio for ratio ordering.
    double ratio = 1.0;
    // Printed by toString; the account list leaves it empty.
    QString brokerCode;
    // The account chosen as current in the account panel.
    bool current = false;
    // The holder's name as the broker reports it after a login; not stored.
    QString investorName;
};

Q_DECLARE_METATYPE(AccountModel)

#pragma once

#include "model/AccountModel.h"
#include "model/BrokerModel.h"

#include <QString>

class QWidget;

// What the account dialog and the broker login dialog share: the broker
// lookup of a remembered id, the broker choice through the catalogue and the
// authentication data a login takes from the form or from the broker.
// GUI thread only.
class AccountLoginInputs
{
public:
    // The first listed broker with that id (decimal text), or an empty one.
    static BrokerModel listedBroker(const QString &idText);
    static BrokerModel listedBroker(qint64 id);
    // Only a user-defined broker takes the typed authentication data.
    static bool typesAuthentication(const BrokerModel &broker);
    // Runs the catalogue; true and the chosen broker after an Accepted one.
    static bool chooseBroker(QWidget *parent, BrokerModel &broker);
    // App id, auth code and product info: the trimmed typed texts for a
    // user-defined broker, the broker's own otherwise.
    static void setAuthentication(AccountModel &account, const BrokerModel &broker, const QString &appId,
                                  const QString &authCode, const QString &productInfo);
};

#pragma once

#include "model/AccountModel.h"
#include "model/BrokerModel.h"

#include <QList>
#include <QString>

class QCloseEvent;
class QLabel;
class QPushButton;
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
    // The broker's name on its button; the authentication rows shown only
    // for a user-defined broker.
    static void showBroker(const BrokerModel &broker, QPushButton *button, const QList<QWidget *> &authenticationRows);
    // The first refusal of the inputs ("请输入用户名", "请输入密码",
    // "请选择接入点"), or an empty text.
    static QString missingInput(const QString &userName, const QString &password, const BrokerModel &broker);
    // A disabled dialog waits for the trade engine: it ignores the close
    // request and says so in its message label. True when it did.
    static bool refuseCloseWhileBusy(QWidget *dialog, QCloseEvent *event, QLabel *message);
    // App id, auth code and product info: the trimmed typed texts for a
    // user-defined broker, the broker's own otherwise.
    static void setAuthentication(AccountModel &account, const BrokerModel &broker, const QString &appId,
                                  const QString &authCode, const QString &productInfo);
};

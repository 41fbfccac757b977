#pragma once

#include "model/AccountModel.h"
#include "model/BrokerModel.h"

#include <QList>
#include <QString>

#include <array>

class QCloseEvent;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// What the account dialog and the broker login dialog share: their input
// rows, the broker lookup of a remembered id, the broker choice through the
// catalogue and the authentication data a login takes from the form or from
// the broker. GUI thread only.
class AccountLoginInputs
{
public:
    // The object names of the authentication rows, which differ between the
    // dialogs: app id, auth code and product info, caption before editor.
    using AuthenticationNames = std::array<const char *, 6>;

    // The editors both dialogs show, from grid row 1 down: "交易网关" with the
    // broker button, "资金账号", "交易密码" and the authentication rows (app
    // id, auth code, product info); captions in column 0, editors over
    // columns 1-2.
    struct Rows
    {
        QLabel *gatewayLabel = nullptr;
        QPushButton *brokerButton = nullptr;
        QLabel *accountLabel = nullptr;
        QLineEdit *userName = nullptr;
        QLabel *passwordLabel = nullptr;
        QLineEdit *password = nullptr;
        QLabel *appIdLabel = nullptr;
        QLineEdit *appId = nullptr;
        QLabel *authCodeLabel = nullptr;
        QLineEdit *authCode = nullptr;
        QLabel *productInfoLabel = nullptr;
        QLineEdit *productInfo = nullptr;
        // The six widgets of the authentication rows, shown only for a
        // user-defined broker.
        QList<QWidget *> authenticationRows;
    };

    // Builds the rows on parent into grid; captionHeights are the minimum
    // heights of the six captions, top to bottom.
    static Rows addRows(QWidget *parent, QGridLayout *grid, const AuthenticationNames &names,
                        const std::array<int, 6> &captionHeights);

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

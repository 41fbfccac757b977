#pragma once

#include "manager/trade/ITraderDataSingleAccountListener.h"
#include "model/BrokerModel.h"

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class TraderData;

// Adds a broker account to the stored accounts (add mode) or changes the
// login data of a stored one (modify mode), keeping the trader data's copy
// in step; it does not start the account. New accounts are stored under the
// user of the current login (TradingLoginState). GUI thread only.
class TradeLoginDialog : public QDialog, public ITraderDataSingleAccountListener
{
    Q_OBJECT

public:
    explicit TradeLoginDialog(QWidget *parent = nullptr);
    TradeLoginDialog(TraderData *account, QWidget *parent = nullptr);
    ~TradeLoginDialog() override;

    // Modify mode: the account given; add mode: the record the trader data
    // took after a save, or null.
    TraderData *traderData = nullptr;

public slots:
    void singleAccountLoginButtonClicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildForm();
    void chooseBroker(const BrokerModel &broker);
    bool modifyAccount();
    bool addAccount();

    BrokerModel broker;

    QPushButton *brokerButton = nullptr;
    QLineEdit *userName = nullptr;
    QLineEdit *Password = nullptr;
    QLabel *label_15 = nullptr;
    QLineEdit *lEditAppid = nullptr;
    QLabel *label_2 = nullptr;
    QLineEdit *lEditAuthCode = nullptr;
    QLabel *label = nullptr;
    QLineEdit *lEditProductInfo = nullptr;
    // The six widgets of the authentication rows, shown only for a
    // user-defined broker.
    QList<QWidget *> authenticationRows;
    QLabel *labelMsg = nullptr;
    QPushButton *BtnSingleAccountLogin = nullptr;
};

#pragma once

#include "form/trade/panel/AccountLoginInputs.h"
#include "manager/trade/ITraderDataSingleAccountListener.h"
#include "model/BrokerModel.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QVBoxLayout;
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
    // The confirm button, alone at the right below the rows.
    void addConfirmRow(QVBoxLayout *column);
    void chooseBroker(const BrokerModel &broker);
    bool modifyAccount();
    bool addAccount();

    BrokerModel broker;

    AccountLoginInputs::Rows inputs;
    QLabel *labelMsg = nullptr;
    QPushButton *BtnSingleAccountLogin = nullptr;
};

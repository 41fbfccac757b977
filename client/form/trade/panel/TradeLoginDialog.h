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
// user of the current login (TradingLoginState). The store thread writes the
// account and answers, then the settings' thread remembers the broker: the
// dialog closes once both answered, and shows the words of a refusal
// otherwise. GUI thread only.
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
    // Not while a save waits for its answer.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildForm();
    // The confirm button, alone at the right below the rows.
    void addConfirmRow(QVBoxLayout *column);
    void chooseBroker(const BrokerModel &broker);
    // Each posts its save; false when refused before (the words shown).
    bool modifyAccount();
    bool addAccount();
    // The store's answers.
    void saved();
    void refused(const QString &words);

    BrokerModel broker;

    AccountLoginInputs::Rows inputs;
    QLabel *labelMsg = nullptr;
    QPushButton *BtnSingleAccountLogin = nullptr;
    bool m_saving = false;
};

#pragma once

#include "manager/trade/ITraderDataSingleAccountListener.h"
#include "model/TraderData.h"

#include <QDialog>
#include <QList>
#include <QSet>

class LOCTradeCommandBase;
class QCheckBox;
class QPushButton;
class QTableWidget;
class QTextBrowser;

// Confirms the pending settlement statements of the logged-in accounts one
// at a time: lists every account whose statement awaits confirmation, shows
// the statement of the selected one and sends its confirmation. With
// "当月无需确认" ticked when the engine reports the request sent, the current
// month goes into the account's stored memo once the broker has accepted the
// confirmation (a rejected confirmation stores nothing).
//
// Threads: GUI thread only; the trader data calls the listener operations
// and the engine delivers the completions there.
class SettlementConfirmDialog : public QDialog, public ITraderDataSingleAccountListener
{
    Q_OBJECT

public:
    explicit SettlementConfirmDialog(QWidget *parent = nullptr);
    ~SettlementConfirmDialog() override;

    void settlementInfoChanged(TraderData *account, const QString &text) override;
    void settlementInfoConfirmChanged(TraderData *account, const LOCSettlementInfoConfirm &confirm,
                                      bool pending) override;

private:
    void initTable();
    void loadPendingAccounts();
    QList<int> selectedRows() const;
    void accountSelectionChanged();
    void setAccountTableRowBackgroundColor(int row, const QColor &color);
    void confirmSettlement(int row);
    void settlementConfirmed(LOCTradeCommandBase *command, const TraderData &entry);
    void setStatusCell(int row, bool pending, bool colourByState);
    // Stores the current month in the account's memo (manager copy and
    // database).
    void storeExemptMonth(const QString &tradeId);

    QList<TraderData> pendingAccounts;
    // Accounts whose confirmation went out with "当月无需确认" ticked; their
    // month is stored when the broker accepts.
    QSet<QString> exemptionRequested;

    QTableWidget *tblAccount = nullptr;
    QTextBrowser *txtSettlementInfo = nullptr;
    QPushButton *btnSettlementConfirm = nullptr;
    QCheckBox *checkBox = nullptr;
    QPushButton *btnClose = nullptr;
};

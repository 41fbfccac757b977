#pragma once

#include "localCondOrder/CondOrderDialogServices.h"
#include "model/InstrumentQuoteModel.h"
#include "model/LocalPriceCondOrderModel.h"
#include "model/LocalTimeCondOrderModel.h"
#include "model/OrderInputModel.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class LocalCondOrderConfirmDialogClass;
}

// The conditional-order dialog: turns an order entered in the normal order
// entry into one price- or time-conditional order per account ("条件单设置",
// the account's volume ratio applied), or modifies one stored order ("价格条
// 件单修改", "时间条件单修改"). It checks the volume against the instrument's
// per-order maximum, the order price against the tick and a typed one
// against the day's limits, and takes the trigger price as typed or refuses
// it naming the field, then hands the records to the engines through their
// request signals (queued to the engines' threads) and stores nothing
// itself. A modified order keeps its
// state, its stop-loss link and its tick adjustment. GUI thread. A new order
// opens at once with the quote the client holds; the instrument's snapshot
// is asked for meanwhile (on a pool task, never waited for) and fills the
// trigger price when it comes, unless the trader typed one already, or the
// dialog says it could not be had.
class LocalCondOrderConfirmDialog : public QDialog
{
    Q_OBJECT

public:
    LocalCondOrderConfirmDialog(const OrderInputModel &order, QWidget *parent = nullptr,
                                CondOrderDialogServices services = {});
    LocalCondOrderConfirmDialog(LocalPriceCondOrderModel order, QWidget *parent = nullptr,
                                CondOrderDialogServices services = {});
    LocalCondOrderConfirmDialog(LocalTimeCondOrderModel order, QWidget *parent = nullptr,
                                CondOrderDialogServices services = {});
    ~LocalCondOrderConfirmDialog() override;

    // Decimals and step of the price box from the instrument's product.
    void setDoubleSpinBoxStep(QString instrumentId);
    // Asks for the instrument's snapshot (the backup one when the first
    // fails) and returns at once the quote the client holds (the market-data
    // manager's; a default quote when none). The best ask of each, when there
    // is one, goes into the price box as it is known, while the trader has
    // typed none.
    InstrumentQuoteModel getInstrumentSnapShot(QString instrumentId);
    // The snapshot asked for at opening is still out.
    bool awaitsSnapshot() const { return m_snapshotPending; }

public slots:
    void okBtnSlot();

private:
    // The fields every record kind shares, from the dialog.
    template <class Record>
    void fillCommon(Record &record) const;
    // The volume and price checks, a new order's typed price against the
    // day's limits among them; false (after the box) keeps the dialog open.
    bool checksPass(const QString &instrumentId, double orderPrice, int storedVolume, const QString &storedAccount);
    // The instrument's quote with the day's limits: the market-data
    // manager's, else the opening snapshot.
    InstrumentQuoteModel dayQuote() const;
    void snapshotArrived(const QString &instrumentId, bool backup,
                         const LocalTimeCondOrderManager::SnapshotReply &reply);
    // The quote's ask into the price box, unless absent or the trader typed.
    void offerOpeningPrice(const InstrumentQuoteModel &quote);
    // Hands one copy per account to emitAll in one list (the trader's one
    // action); says which accounts' copies came to no volume.
    template <class Record, class Emit>
    void handOverPerAccount(Record record, Emit emitAll);

    void fillConditionCombos();
    void bindConditionCombos();
    void bindDirection();
    void bindOffset();
    void bindValidity();
    void fillAndBindHedge();
    void bindButtons();
    void setConditionInputsEnabled(bool price);
    // A modified trailing stop without a stop price: its base stays absent.
    bool keepsStoredBase() const;
    void selectDirection(int code);
    void selectOffset(int code);
    void selectValidity(int validType);
    QString priceText(const QString &instrumentId, int priceType, double price) const;

    std::unique_ptr<Ui::LocalCondOrderConfirmDialogClass> ui;
    const CondOrderDialogServices services;
    // Answers of the snapshot come back through it; dropped with the dialog.
    PostedCalls *m_calls;
    bool m_snapshotPending = false;
    bool m_priceTyped = false;
    bool m_offeringPrice = false;
    OrderInputModel inputOrder;
    InstrumentQuoteModel openingQuote;
    int condPriceType = 0;
    int compareType = 0;
    int direction = '0';
    int offset = '0';
    int hedgeType = '1';
    int validType = 0;
    int editMode = 0;
    LocalPriceCondOrderModel priceCondOrder;
    LocalTimeCondOrderModel timeCondOrder;
};

#pragma once

#include "form/OrderForbiddenMessage.h"
#include "model/AccountModel.h"
#include "model/TraderDataManagerTypes.h"

#include <QDialog>
#include <QList>
#include <QRect>

#include <functional>
#include <memory>

class TraderDataManager;

namespace Ui {
class OrderForbiddenMessageDialog;
}

// "禁止挂单一览": the running list of what the risk limits did since start-up
// (count alarms, barred accounts, refused duplicate orders and cancels). Each
// event becomes a numbered row, an error line in the log, and brings the
// dialog into view. Created hidden once by the main window and only shown and
// hidden afterwards. It opens beside the order panels, where the screen has
// room, so that the trader reads the refusal without losing sight of the
// orders. GUI thread: the trader-data manager's signals arrive queued when
// an engine's thread raised them.
class OrderForbiddenMessageDialog : public QDialog
{
    Q_OBJECT

public:
    // source null: the process-wide trader-data manager.
    explicit OrderForbiddenMessageDialog(QWidget *parent = nullptr, TraderDataManager *source = nullptr);
    ~OrderForbiddenMessageDialog() override;

    const QList<OrderForbiddenMessage> &messages() const { return forbiddenMessages; }

    void addLogDisplay(const OrderForbiddenMessage &message);
    // Where the order panels stand, in screen coordinates, each time the
    // list opens; a null rectangle when none is shown.
    void setOrderPanelsArea(std::function<QRect()> area);

public slots:
    void accountOrderCountAlarmSlot(QString key, AccountModel account, int limit, int count);
    void accountTradeCountAlarmSlot(QString key, AccountModel account, int limit, int count);
    void accountCancelCountAlarmSlot(QString key, AccountModel account, int limit, int count);
    void accountOrderJudgementSlot(QString key, AccountModel account,
                                   TraderDataManagerTypes::OrderTestThresholdResult threshold,
                                   TraderDataManagerTypes::OrderTestProcessingResult result);
    void accountOrderDuplicationSlot(QString key, AccountModel account, QString instrumentId,
                                     LOCTradeDirectionType direction, LOCTradeOffsetType offset, double price,
                                     int volume, int extra, int repeatCount);
    void accountOrderCancelDuplicationSlot(QString key, AccountModel account, QString orderKey, int repeatCount);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void placeBesideOrderPanels();
    void record(const AccountModel &account, const QString &text);

    QList<OrderForbiddenMessage> forbiddenMessages;
    std::function<QRect()> orderPanelsArea;
    std::unique_ptr<Ui::OrderForbiddenMessageDialog> ui;
};

#pragma once

#include "model/AccountModel.h"
#include "model/TraderDataManagerTypes.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class RiskSettingManager;
class TraderDataRecords;

// The risk rules of TraderDataManager over its records: the order, fill and
// cancel count limits an order is tested against, the count alarms raised
// once a login when a limit is reached, and the duplicate-order and
// duplicate-cancel guards. The limits and windows are read afresh from the
// risk settings on every test. Its signals are the manager's (forwarded);
// every account copy they carry is without its password.
//
// Threads: orderTest and the duplicate checks run on any thread (the
// engines call them from theirs) and emit there; the count alarms are
// checked by the intake on the GUI thread. Each takes the records' lock only
// while it reads or changes the record, never while it emits.
class TraderDataRiskGuards : public QObject
{
    Q_OBJECT

public:
    using OrderTestThresholdResult = TraderDataManagerTypes::OrderTestThresholdResult;
    using OrderTestProcessingResult = TraderDataManagerTypes::OrderTestProcessingResult;
    // Milliseconds since the epoch.
    using Clock = std::function<qint64()>;

    // A count alarm found under the records' lock, emitted after it is
    // released.
    struct CountAlarm {
        int kind = 0;
        QString tradeId;
        AccountModel account;
        int limit = 0;
        int count = 0;
    };
    using CountAlarms = std::vector<CountAlarm>;

    // Null risk settings stand for the process-wide ones, looked up when
    // first needed.
    TraderDataRiskGuards(TraderDataRecords &records, RiskSettingManager *risk);

    // Set before other threads test orders.
    void setClock(Clock clock);

    OrderTestProcessingResult orderTest(const QString &tradeId);
    // A duplicate gives, when asked, when the order it repeats was tested
    // (milliseconds since the epoch).
    bool checkOrderDuplication(const QString &tradeId, const QString &instrumentId, LOCTradeDirectionType direction,
                               LOCTradeOffsetType offset, double price, int volume, qint64 *repeatedSince = nullptr);
    bool checkOrderCancelDuplication(const QString &tradeId, const QString &orderKey);

    // Raises each count alarm whose limit is reached for the first time since
    // the list it counts was loaded; the caller holds the records' lock.
    CountAlarms checkCountAlarm(TraderData &data) const;
    // Recounts after a list was loaded and collects the alarms; the caller
    // holds the records' lock. Single changes keep the counters through
    // TraderData.
    CountAlarms recount(TraderData &data) const;
    void emitCountAlarms(const CountAlarms &alarms);

signals:
    void accountOrderCountAlarm(QString tradeId, AccountModel account, int limit, int count);
    void accountTradeCountAlarm(QString tradeId, AccountModel account, int limit, int count);
    void accountCancelCountAlarm(QString tradeId, AccountModel account, int limit, int count);
    void accountOrderJudgement(QString tradeId, AccountModel account,
                               TraderDataManagerTypes::OrderTestThresholdResult threshold,
                               TraderDataManagerTypes::OrderTestProcessingResult result);
    void accountOrderDuplication(QString tradeId, AccountModel account, QString instrumentId,
                                 LOCTradeDirectionType direction, LOCTradeOffsetType offset, double price,
                                 int volume, int reserved, int count);
    void accountOrderCancelDuplication(QString tradeId, AccountModel account, QString orderKey, int count);

private:
    RiskSettingManager &risk() const;
    // The account without its password, for signals that leave the manager.
    static AccountModel accountForSignal(const AccountModel &account);

    TraderDataRecords &m_records;
    RiskSettingManager *m_risk = nullptr;
    Clock m_clock;
};

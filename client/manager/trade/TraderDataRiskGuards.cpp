/*
 * Tests an account's counters and recent requests against the current risk settings and reports
 * the outcome by signal. Each check follows one path: read the clock if it needs it, lock the
 * records, decide and update the record, copy what the signal needs, release the lock, then emit.
 * The count alarms split that path in two, because their caller already holds the lock:
 * checkCountAlarm or recount collects them, and emitCountAlarms is called once the lock is gone.
 */
#include "manager/trade/TraderDataRiskGuards.h"

#include "manager/trade/RiskSettingManager.h"
#include "manager/trade/TraderDataRecords.h"

#include <QDateTime>

#include <easylogging++.h>

#include <cstdlib>

namespace {

using Types = TraderDataManagerTypes;

// Travels as a plain int in CountAlarm::kind. emitCountAlarms sends whatever is not an order or
// trade alarm as a cancel alarm, so a new kind needs its own case there.
enum CountAlarmKind { OrderCountAlarm, TradeCountAlarm, CancelCountAlarm };

} // namespace

TraderDataRiskGuards::TraderDataRiskGuards(TraderDataRecords &records, RiskSettingManager *risk)
    : m_records(records), m_risk(risk), m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

void TraderDataRiskGuards::setClock(Clock clock)
{
    // Assigned without a lock, while the duplicate checks call the clock from any thread;
    // replacing it during a check would be a data race.
    m_clock = std::move(clock);
}

RiskSettingManager &TraderDataRiskGuards::risk() const
{
    return m_risk ? *m_risk : *RiskSettingManager::instance();
}

AccountModel TraderDataRiskGuards::accountForSignal(const AccountModel &account)
{
    AccountModel copy = account;
    copy.password.clear();
    return copy;
}

TraderDataRiskGuards::CountAlarms TraderDataRiskGuards::checkCountAlarm(TraderData &data) const
{
    const RiskSettingManager &settings = risk();
    CountAlarms alarms;
    // Each row points at the alarm flag inside the record, so setting it below changes the record
    // although this method is const.
    const struct {
        int kind;
        int limit;
        int count;
        bool *alarmed;
    } checks[] = {
        {OrderCountAlarm, settings.orderCountLimit.load(), data.orderCount, &data.orderCountAlarmed},
        {TradeCountAlarm, settings.tradeCountLimit.load(), data.tradeCount, &data.tradeCountAlarmed},
        {CancelCountAlarm, settings.cancelCountLimit.load(), data.cancelCount, &data.cancelCountAlarmed},
    };
    for (const auto &check : checks) {
        // A limit of zero or less switches the alarm off. With limit 500, the count 500 raises it
        // and sets the flag; 501 then raises nothing. While the flag stands, raising the limit to
        // 800 brings no second alarm at 800 either.
        if (check.limit > 0 && check.count >= check.limit && !*check.alarmed) {
            *check.alarmed = true;
            alarms.push_back({check.kind, data.tradeId, accountForSignal(data.account), check.limit, check.count});
        }
    }
    return alarms;
}

TraderDataRiskGuards::CountAlarms TraderDataRiskGuards::recount(TraderData &data) const
{
    // The check reads the stored counters, so they must be refreshed first.
    data.refreshCounts();
    return checkCountAlarm(data);
}

void TraderDataRiskGuards::emitCountAlarms(const CountAlarms &alarms)
{
    // A directly connected slot runs inside the emit; if it asked for the records' lock while this
    // thread still held it, the thread would deadlock.
    for (const CountAlarm &alarm : alarms) {
        switch (alarm.kind) {
        case OrderCountAlarm:
            emit accountOrderCountAlarm(alarm.tradeId, alarm.account, alarm.limit, alarm.count);
            break;
        case TradeCountAlarm:
            emit accountTradeCountAlarm(alarm.tradeId, alarm.account, alarm.limit, alarm.count);
            break;
        default:
            emit accountCancelCountAlarm(alarm.tradeId, alarm.account, alarm.limit, alarm.count);
            break;
        }
    }
}

TraderDataRiskGuards::OrderTestProcessingResult TraderDataRiskGuards::orderTest(const QString &tradeId)
{
    const RiskSettingManager &settings = risk();
    OrderTestThresholdResult threshold = Types::OrderTestThresholdResult_None;
    OrderTestProcessingResult result = Types::OrderTestProcessingResult_Allow;
    AccountModel account;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        const TraderData *data = m_records.findOrLog(lock, tradeId);
        // An unknown account is answered without any judgement signal.
        if (!data)
            return Types::OrderTestProcessingResult_NoAccount;
        account = accountForSignal(data->account);
        const struct {
            OrderTestThresholdResult threshold;
            int limit;
            int action;
            int count;
        } limits[] = {
            {Types::OrderTestThresholdResult_OrderCount, settings.orderCountLimit.load(), settings.orderCountAction.load(),
             data->orderCount},
            {Types::OrderTestThresholdResult_TradeCount, settings.tradeCountLimit.load(), settings.tradeCountAction.load(),
             data->tradeCount},
            {Types::OrderTestThresholdResult_CancelCount, settings.cancelCountLimit.load(),
             settings.cancelCountAction.load(), data->cancelCount},
        };
        // Every reached limit is weighed: one that forbids orders wins over an
        // earlier one that only warns, which would otherwise mask the ban.
        for (const auto &limit : limits) {
            if (limit.limit <= 0 || limit.count < limit.limit)
                continue;
            // Action 1 forbids, and the other values only warn. With 120 orders against a warning
            // limit of 100 and 50 cancels against a forbidding limit of 50, the order count is
            // noted first, then replaced by the cancel count and Forbid.
            if (limit.action == 1) {
                threshold = limit.threshold;
                result = Types::OrderTestProcessingResult_Forbid;
                break;
            }
            // The first warning reached is the one reported. The result stays Allow, so listeners
            // tell a warning by a threshold other than None.
            if (threshold == Types::OrderTestThresholdResult_None)
                threshold = limit.threshold;
        }
    }
    // Sent for every test of a known account, also when no limit is reached.
    emit accountOrderJudgement(tradeId, account, threshold, result);
    return result;
}

bool TraderDataRiskGuards::checkOrderDuplication(const QString &tradeId, const QString &instrumentId,
                                              LOCTradeDirectionType direction, LOCTradeOffsetType offset,
                                              double price, int volume, qint64 *repeatedSince)
{
    const RiskSettingManager &settings = risk();
    const qint64 now = m_clock();
    OrderDuplicationResult verdict;
    AccountModel account;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        TraderData *data = m_records.findOrLog(lock, tradeId);
        // False means either no duplicate or no such account; only the log tells them apart.
        if (!data)
            return false;
        // The check needs the record under the lock because it is handed the mutable one; the
        // verdict is a local copy that can be used after release.
        verdict = data->checkOrderDuplication(instrumentId, direction, offset, price, volume, now,
                                              settings.openRepeatInterval.load(), settings.closeRepeatInterval.load());
        if (!verdict.duplicate)
            return false;
        account = accountForSignal(data->account);
    }
    if (repeatedSince)
        *repeatedSince = verdict.firstTime;
    emit accountOrderDuplication(tradeId, account, instrumentId, direction, offset, price, volume, 0, verdict.count);
    return true;
}

bool TraderDataRiskGuards::checkOrderCancelDuplication(const QString &tradeId, const QString &orderKey)
{
    const int window = risk().cancelRepeatInterval.load();
    const qint64 now = m_clock();
    int count = 0;
    AccountModel account;
    {
        const TraderDataRecords::Lock lock = m_records.lock();
        TraderData *data = m_records.findOrLog(lock, tradeId);
        if (!data)
            return false;
        auto entry = data->cancelDuplicates.find(orderKey);
        // The window runs from the first cancel and repeats do not extend it. With a window of
        // 1000 ms, a cancel at 5000 is recorded, one at 5600 is a duplicate with count 2, and one
        // at 6000 starts a new record. The absolute difference covers a time earlier than the
        // stored one, as when the clock is set back. A window of zero or less never reports a
        // duplicate.
        if (entry == data->cancelDuplicates.end() || window <= 0 || std::llabs(entry->firstTime - now) >= window) {
            data->cancelDuplicates.insert(orderKey, OrderDuplicationRecord{now, 1});
            return false;
        }
        count = ++entry->count;
        account = accountForSignal(data->account);
    }
    emit accountOrderCancelDuplication(tradeId, account, orderKey, count);
    return true;
}

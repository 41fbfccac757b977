#pragma once

// The insert and cancel refusals of LOCCTPSpi, made models of, checked
// against the book (LOCAccountBook) and reported to the trading unit, with
// the ring of the latest inserts that names an order a refusal without its
// record is of.

#include "localctp/family/LOCCTPAdapter.h"
#include "localctp/family/LOCCTPAnswerRules.h"
#include "localctp/family/LOCCTPSpiFields.h"
#include "localctp/localunit/LOCAccountBook.h"
#include "localctp/localunit/LOCTraderCallbackBase.h"
#include "model/LOCOrderModel.h"
#include "model/LOCRtnErrOrderType.h"

#include <QString>
#include <QStringList>

#include <easylogging++.h>

#include <mutex>
#include <utility>
#include <vector>

template <class Traits>
class LOCCTPSpiRefusals : private LOCCTPSpiFields
{
public:
    using Adapter = LOCCTPAdapter<Traits>;
    using RspInfo = typename Traits::RspInfoField;

    explicit LOCCTPSpiRefusals(LOCCTPSpi<Traits> &owner)
        : spi(owner)
    {
    }

    // Only the ready state lets an answer change anything.
    void OnRspOrderInsert(typename Traits::InputOrderField *record, RspInfo *info, int requestId);
    void OnErrRtnOrderInsert(typename Traits::InputOrderField *record, RspInfo *info);
    void OnRspOrderAction(typename Traits::InputOrderActionField *record, RspInfo *info);
    void OnErrRtnOrderAction(typename Traits::OrderActionField *record, RspInfo *info);
    // An insert about to go out (any thread the adapter sends on): a front
    // that refuses it by an error answer without the record still names the
    // order by the request id.
    void rememberInsert(int requestId, const typename Traits::InputOrderField &record);

private:
    // The insert sent with that request id, while the ring still holds it.
    bool rememberedInsert(int requestId, typename Traits::InputOrderField &record);
    bool refusalApplies(RspInfo *info, const char *answer) const;
    // Logs the broker's error of a refusal (key: the order's key) once: a
    // front that refuses an insert or a cancel answers the request and then
    // sends the error return of the same refusal.
    void logRefusal(RspInfo *info, const QString &key, LOCRtnErrOrderType type);
    template <class Record>
    void insertRefused(Record *record, RspInfo *info, const char *answer, LOCRtnErrOrderType type);
    template <class Record>
    void cancelRefused(Record *record, RspInfo *info, const char *answer, LOCRtnErrOrderType type);

    LOCCTPSpi<Traits> &spi;
    // The latest inserts by request id, in slots of a ring: refusals come
    // back within moments of the request.
    static constexpr int insertRingSlots = 64;
    std::mutex insertRingMutex;
    std::vector<std::pair<int, typename Traits::InputOrderField>> insertRing;
    // The latest refusals answers told (kind, key and error) whose error
    // returns, their twins, have not come yet. The API's thread only.
    static constexpr int answeredRefusalsKept = 16;
    QStringList answeredRefusals;
};

template <class Traits>
void LOCCTPSpiRefusals<Traits>::OnRspOrderInsert(typename Traits::InputOrderField *record, RspInfo *info, int requestId)
{
    typename Traits::InputOrderField remembered;
    if (record == nullptr && rememberedInsert(requestId, remembered))
        record = &remembered;
    insertRefused(record, info, "OnRspOrderInsert", LOCRtnErrOrderType_RspOrderInsert);
}

template <class Traits>
void LOCCTPSpiRefusals<Traits>::rememberInsert(int requestId, const typename Traits::InputOrderField &record)
{
    std::lock_guard<std::mutex> lock(insertRingMutex);
    if (insertRing.empty())
        insertRing.resize(insertRingSlots);
    insertRing[static_cast<std::size_t>(requestId) % insertRingSlots] = {requestId, record};
}

template <class Traits>
bool LOCCTPSpiRefusals<Traits>::rememberedInsert(int requestId, typename Traits::InputOrderField &record)
{
    std::lock_guard<std::mutex> lock(insertRingMutex);
    if (insertRing.empty() || requestId <= 0)
        return false;
    const auto &slot = insertRing[static_cast<std::size_t>(requestId) % insertRingSlots];
    if (slot.first != requestId)
        return false;
    record = slot.second;
    return true;
}

template <class Traits>
void LOCCTPSpiRefusals<Traits>::OnErrRtnOrderInsert(typename Traits::InputOrderField *record, RspInfo *info)
{
    insertRefused(record, info, "OnErrRtnOrderInsert", LOCRtnErrOrderType_ErrRtnOrderInsert);
}

template <class Traits>
void LOCCTPSpiRefusals<Traits>::OnRspOrderAction(typename Traits::InputOrderActionField *record, RspInfo *info)
{
    cancelRefused(record, info, "OnRspOrderAction", LOCRtnErrOrderType_RspOrderAction);
}

template <class Traits>
void LOCCTPSpiRefusals<Traits>::OnErrRtnOrderAction(typename Traits::OrderActionField *record, RspInfo *info)
{
    cancelRefused(record, info, "OnErrRtnOrderAction", LOCRtnErrOrderType_ErrRtnOrderAction);
}

// An insert or cancel refusal counts only when ready and when it carries
// an error.
template <class Traits>
bool LOCCTPSpiRefusals<Traits>::refusalApplies(RspInfo *info, const char *answer) const
{
    if (!spi.ctpObject)
        return false;
    const int state = spi.ctpObject->state.load();
    if (state != Adapter::StateReady) {
        LOG(ERROR) << QString("在未成功登录时收到了%1，当前状态为:%2").arg(answer).arg(state);
        return false;
    }
    if (!carriesError(info)) {
        LOG(ERROR) << QString("%1的pRspInfo应答数据中没有包含错误").arg(answer);
        return false;
    }
    return true;
}

template <class Traits>
void LOCCTPSpiRefusals<Traits>::logRefusal(RspInfo *info, const QString &key, LOCRtnErrOrderType type)
{
    const bool answered = type == LOCRtnErrOrderType_RspOrderInsert || type == LOCRtnErrOrderType_RspOrderAction;
    const bool cancel = type == LOCRtnErrOrderType_RspOrderAction || type == LOCRtnErrOrderType_ErrRtnOrderAction;
    const QString refusal = QString("%1 %2 %3").arg(cancel ? "cancel" : "insert", key).arg(info->ErrorID);
    if (!answered && answeredRefusals.removeOne(refusal))
        return;
    if (answered) {
        answeredRefusals.append(refusal);
        if (answeredRefusals.size() > answeredRefusalsKept)
            answeredRefusals.removeFirst();
    }
    logError(info);
}

template <class Traits>
template <class Record>
void LOCCTPSpiRefusals<Traits>::insertRefused(Record *record, RspInfo *info, const char *answer,
                                              LOCRtnErrOrderType type)
{
    if (!refusalApplies(info, answer))
        return;
    if (record == nullptr) {
        logRefusal(info, QString(), type);
        LOG(ERROR) << QString("%1中没有报单数据").arg(answer);
        return;
    }
    const QString orderRef = idText(record->OrderRef);
    LOCOrderModel order;
    order.orderKey = QString("%1|%2|%3").arg(spi.loginSessionId.load()).arg(spi.loginFrontId.load()).arg(orderRef);
    logRefusal(info, order.orderKey, type);
    order.instrumentId = instrumentIdOf<Traits>(*record);
    order.direction = LOCCTPAnswerRules::direction(record->Direction);
    const char offset = record->CombOffsetFlag[0];
    order.offset = type == LOCRtnErrOrderType_RspOrderInsert && offset == '5'
                       ? LOCTradeOffsetType_ForceClose
                       : LOCCTPAnswerRules::offset(offset);
    order.hedge = flowHedge(record->CombHedgeFlag[0]);
    order.contingentCondition = LOCCTPAnswerRules::contingentCondition(record->ContingentCondition);
    order.priceType = LOCCTPAnswerRules::priceType(record->OrderPriceType);
    order.limitPrice = record->LimitPrice;
    order.stopPrice = record->StopPrice;
    order.volume = record->VolumeTotalOriginal;
    order.volumeRemaining = record->VolumeTotalOriginal;
    order.volumeNotFilled = record->VolumeTotalOriginal;
    order.insertTime = currentTime();
    order.status = LOCTradeOrderStatusType_Error;
    order.statusMessage = QString("Error:%1|%2").arg(info->ErrorID).arg(brokerText(info->ErrorMsg));
    order.isOwnSession = true;
    order.orderRef = LOCCTPAnswerRules::orderRefNumber(orderRef);
    if (!spi.book.bookRefusedInsert(order))
        return;
    if (LOCTraderCallbackBase *callback = spi.ctpObject->traderCallback.load())
        callback->onRtnErrOrder(spi.ctpObject, order, type, info->ErrorID, brokerText(info->ErrorMsg));
}

template <class Traits>
template <class Record>
void LOCCTPSpiRefusals<Traits>::cancelRefused(Record *record, RspInfo *info, const char *answer,
                                              LOCRtnErrOrderType type)
{
    if (!refusalApplies(info, answer))
        return;
    const QString key = record ? QString("%1|%2|%3").arg(record->SessionID).arg(record->FrontID).arg(idText(record->OrderRef))
                               : QString("0|0|");
    logRefusal(info, key, type);
    LOCOrderModel order;
    if (!spi.book.orderOf(key, order)) {
        LOG(ERROR) << QString("%1中未能找到对应的orderID:%2").arg(answer, key);
        return;
    }
    if (LOCTraderCallbackBase *callback = spi.ctpObject->traderCallback.load())
        callback->onRtnErrCancel(spi.ctpObject, order, type, info->ErrorID, brokerText(info->ErrorMsg));
}


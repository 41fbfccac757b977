#include "manager/market/MarketManager.h"

#include "manager/market/QuotePushDecoder.h"
#include "manager/market/QuoteRegistSlot.h"
#include "message/market/MarketOuterRegistMessage.h"
#include "message/market/MarketPushDealDetailMessage.h"
#include "message/market/MarketPushKlineMessageBase.h"
#include "message/market/MarketPushQuoteMessageBase.h"
#include "message/market/MarketRegistMessage.h"
#include "message/market/MarketRegistNoImplMessage.h"
#include "model/sinalKlineData.h"
#include "message/market/HttpCommUtil.h"

#include <easylogging++.h>

#include <memory>
#include <mutex>

namespace {

// Push types of a registration request.
constexpr int pushTypeStop = 0;
constexpr int pushTypeSimple = 5;
constexpr int pushTypeFull = 10;

// Ids of the overseas server carry ".exchange".
bool isOuterId(const QString &id)
{
    return id.contains(QLatin1Char('.'));
}

// The ids of one side, in their order.
QStringList onSide(const QStringList &ids, bool outer)
{
    QStringList side;
    for (const QString &id : ids) {
        if (isOuterId(id) == outer)
            side.append(id);
    }
    return side;
}

int pushTypeOf(QuoteRegistType type)
{
    switch (type) {
    case QuoteRegistType_Simple:
        return pushTypeSimple;
    case QuoteRegistType_Full:
        return pushTypeFull;
    default:
        return pushTypeStop;
    }
}

// Hands the stored quote to every listener of both lists, full ones first.
void pushSnapshot(const InstrumentQuoteModel &quote, const QuoteRegistSlot::Listeners &listeners)
{
    if (quote.instrumentID.isEmpty())
        return;
    QuoteRegistSlot::callListeners(listeners, false,
                                   [&](IQuoteDataListener *listener) { listener->onSimpleQuotePushed(quote); });
}

// Delivers a registration reply to the callback once: the first reply wins,
// later ones are dropped when their request is done.
class CallbackOnce
{
public:
    explicit CallbackOnce(const MarketManager::RegistCallback &callback)
        : callback(callback)
    {
    }

    void deliver(MarketMessageBase *reply)
    {
        if (called)
            return;
        called = true;
        if (callback)
            callback(reply);
    }

    // A call that sent no request still hears a reply.
    void finish(int session)
    {
        if (called)
            return;
        MarketRegistNoImplMessage noRequest(session);
        deliver(&noRequest);
    }

private:
    const MarketManager::RegistCallback &callback;
    bool called = false;
};

// The registration endpoint of one side: the inner and the overseas server
// take the same requests, each at its own endpoint and with its own session.
class RegistEndpoint
{
public:
    RegistEndpoint(bool outer, int session)
        : outer(outer)
        , session(session)
    {
    }

    std::unique_ptr<MarketMessageBase> send(int pushType, bool snapshot, const QStringList &ids) const
    {
        if (outer)
            return HttpCommUtil::registOuterQuote(session, pushType, snapshot, ids);
        return HttpCommUtil::registQuote(session, pushType, snapshot, ids);
    }

    // Two lists at two push types in one request.
    std::unique_ptr<MarketMessageBase> send(int pushType1, bool snapshot1, const QStringList &ids1, int pushType2,
                                            bool snapshot2, const QStringList &ids2) const
    {
        if (outer)
            return HttpCommUtil::registOuterQuote(session, pushType1, snapshot1, ids1, pushType2, snapshot2, ids2);
        return HttpCommUtil::registQuote(session, pushType1, snapshot1, ids1, pushType2, snapshot2, ids2);
    }

private:
    bool outer;
    int session;
};

bool readyForRegist(int status)
{
    if (status == MarketManager::MarketManagerStatus_Ready)
        return true;
    LOG(ERROR) << QStringLiteral("当前MarketManager的状态为%1,无法进行行情预约操作").arg(status);
    return false;
}

void logMissingSlot(const QString &id, QuoteRegistType type)
{
    LOG(ERROR) << QStringLiteral("未能找到合约的注册管理数据。icode:%1 registType:%2").arg(id).arg(int(type));
}

// Moves the listener in one slot's lists by a registration type. The id
// joins changed (A) when its request goes out with the call's push type, and
// simpleOnly (B) when its last full listener left while simple ones stay.
// False for a deregistration of a listener not registered there. The caller
// holds the slot's listener lock; removed is for waitForCalls after it.
bool registLocked(QuoteRegistSlot &slot, const QString &id, IQuoteDataListener *listener, QuoteRegistType type,
                  QStringList &changed, QStringList &simpleOnly,
                  std::shared_ptr<QuoteRegistSlot::Registration> &removed)
{
    const QuoteRegistSlot::Listeners &lists = slot.listenersLocked();
    const bool inFull = QuoteRegistSlot::Listeners::contains(lists.fullListeners, listener);
    const bool inSimple = QuoteRegistSlot::Listeners::contains(lists.simpleListeners, listener);
    if ((type == QuoteRegistType_DeregistFull && !inFull) || (type == QuoteRegistType_DeregistSimple && !inSimple)) {
        LOG(ERROR) << QStringLiteral("在没有注册信息的情况下收到了交易界面的取消注册命令。icode:%1 registType:%2")
                          .arg(id)
                          .arg(int(type));
        return false;
    }
    switch (type) {
    case QuoteRegistType_Simple:
        if (!inSimple) {
            if (lists.fullListeners.empty())
                changed.append(id);
            slot.addLocked(listener, false);
        }
        break;
    case QuoteRegistType_Full:
        if (!inFull) {
            slot.addLocked(listener, true);
            changed.append(id);
        }
        break;
    case QuoteRegistType_DeregistFull: {
        removed = slot.removeLocked(listener, true);
        const QuoteRegistSlot::Listeners &left = slot.listenersLocked();
        if (left.fullListeners.empty() && !left.simpleListeners.empty())
            simpleOnly.append(id);
        else if (left.isEmpty())
            changed.append(id);
        break;
    }
    case QuoteRegistType_DeregistSimple:
        removed = slot.removeLocked(listener, false);
        if (slot.listenersLocked().isEmpty())
            changed.append(id);
        break;
    }
    return true;
}

// One side's request of registQuote. A side whose B list stands alone still
// tells its server to stop the full pushes: those ids keep only quote
// listeners.
void sendRegist(CallbackOnce &once, const RegistEndpoint &endpoint, int pushType, bool snapshot,
                const QStringList &changed, const QStringList &simpleOnly)
{
    if (!changed.isEmpty() && !simpleOnly.isEmpty())
        once.deliver(endpoint.send(pushType, snapshot, changed, pushTypeSimple, snapshot, simpleOnly).get());
    else if (!changed.isEmpty())
        once.deliver(endpoint.send(pushType, snapshot, changed).get());
    else if (!simpleOnly.isEmpty())
        once.deliver(endpoint.send(pushTypeSimple, snapshot, simpleOnly).get());
}

// Adds the listener to one slot's lists; the id joins added (A) when its
// request changes.
void addDualLocked(QuoteRegistSlot &slot, const QString &id, IQuoteDataListener *listener, QuoteRegistType type,
                   QStringList &added)
{
    const QuoteRegistSlot::Listeners &lists = slot.listenersLocked();
    if (type == QuoteRegistType_Simple && !QuoteRegistSlot::Listeners::contains(lists.simpleListeners, listener)) {
        if (lists.fullListeners.empty())
            added.append(id);
        slot.addLocked(listener, false);
    } else if (type == QuoteRegistType_Full && !QuoteRegistSlot::Listeners::contains(lists.fullListeners, listener)) {
        slot.addLocked(listener, true);
        added.append(id);
    }
}

// Removes the listener from one slot's lists; the id joins simpleOnly (B)
// when only simple listeners are left, unwatched (C) when none is.
std::shared_ptr<QuoteRegistSlot::Registration> removeDualLocked(QuoteRegistSlot &slot, const QString &id,
                                                                IQuoteDataListener *listener, bool full,
                                                                QStringList &simpleOnly, QStringList &unwatched)
{
    std::shared_ptr<QuoteRegistSlot::Registration> removed = slot.removeLocked(listener, full);
    const QuoteRegistSlot::Listeners &left = slot.listenersLocked();
    if (full && left.fullListeners.empty() && !left.simpleListeners.empty())
        simpleOnly.append(id);
    if (left.isEmpty())
        unwatched.append(id);
    return removed;
}

// One side's requests of registQuoteDual: the added and the unwatched ids in
// one request, the ids left with simple listeners in another.
void sendRegistDual(CallbackOnce &once, const RegistEndpoint &endpoint, int pushType, const QStringList &added,
                    const QStringList &simpleOnly, const QStringList &unwatched)
{
    if (!added.isEmpty() || !unwatched.isEmpty())
        once.deliver(endpoint.send(pushType, true, added, pushTypeStop, true, unwatched).get());
    if (!simpleOnly.isEmpty())
        once.deliver(endpoint.send(pushTypeSimple, true, simpleOnly).get());
}

} // namespace

int MarketManager::quoteSlotOf(const QString &id) const
{
    return quoteSlots.indexOf(id);
}

int MarketManager::assignQuoteSlot(const QString &id)
{
    return quoteSlots.assign(id);
}

InstrumentQuoteModel MarketManager::getInstrumentQuoteSnapshot(const QString &id)
{
    QuoteRegistSlot *slot = quoteSlots.find(id);
    if (!slot) {
        LOG(ERROR) << QStringLiteral("无法在MarketManager中找到合约[%1]的对应index").arg(id);
        return InstrumentQuoteModel();
    }
    return slot->quoteCopy();
}

void MarketManager::notifyQuoteSnapshot(QStringList ids)
{
    for (const QString &id : qAsConst(ids)) {
        QuoteRegistSlot *slot = quoteSlots.find(id);
        if (!slot) {
            LOG(ERROR) << QStringLiteral("无法在MarketManager中找到合约[%1]的对应index").arg(id);
            continue;
        }
        pushSnapshot(slot->quoteCopy(), *slot->currentListeners());
    }
}

bool MarketManager::registQuote(IQuoteDataListener *listener, QuoteRegistType type, bool pushSnapshotNow,
                                const QStringList ids, RegistCallback callback)
{
    // The stop released every registration: a deregistration after it has
    // nothing left to undo, and no connection to tell.
    if (listenersReleased && (type == QuoteRegistType_DeregistFull || type == QuoteRegistType_DeregistSimple)) {
        CallbackOnce(callback).finish(getSessionId());
        return true;
    }
    // A: ids whose request goes out with the call's push type; B: ids whose
    // last full listener left while simple ones stay.
    QStringList changed;
    QStringList simpleOnly;
    for (const QString &id : ids) {
        QuoteRegistSlot *slot = quoteSlots.find(id);
        if (!slot) {
            logMissingSlot(id, type);
            continue;
        }
        std::shared_ptr<QuoteRegistSlot::Registration> removed;
        {
            std::lock_guard<ByteSpinLock> lock(slot->listenerLock);
            if (!registLocked(*slot, id, listener, type, changed, simpleOnly, removed))
                continue;
        }
        // The listener may be destroyed once this call returns.
        if (removed)
            QuoteRegistSlot::waitForCalls(*removed);
        // Called outside the lock, so that a listener may register from here.
        if (pushSnapshotNow)
            pushSnapshot(slot->quoteCopy(), *slot->currentListeners());
    }
    if (!readyForRegist(getStatus()))
        return false;

    const int pushType = pushTypeOf(type);
    CallbackOnce once(callback);
    sendRegist(once, RegistEndpoint(false, getSessionId()), pushType, pushSnapshotNow, onSide(changed, false),
               onSide(simpleOnly, false));
    sendRegist(once, RegistEndpoint(true, getOuterSessionId()), pushType, pushSnapshotNow, onSide(changed, true),
               onSide(simpleOnly, true));
    once.finish(getSessionId());
    return true;
}

bool MarketManager::registQuoteDual(IQuoteDataListener *listener, QuoteRegistType addType, bool,
                                    const QStringList addIds, QuoteRegistType removeType,
                                    const QStringList removeIds, RegistCallback callback)
{
    // A: added ids; B: ids left with simple listeners only; C: ids left
    // without listeners.
    QStringList added;
    QStringList simpleOnly;
    QStringList unwatched;
    for (const QString &id : addIds) {
        QuoteRegistSlot *slot = quoteSlots.find(id);
        if (!slot) {
            logMissingSlot(id, addType);
            continue;
        }
        {
            std::lock_guard<ByteSpinLock> lock(slot->listenerLock);
            addDualLocked(*slot, id, listener, addType, added);
        }
        pushSnapshot(slot->quoteCopy(), *slot->currentListeners());
    }
    for (const QString &id : removeIds) {
        QuoteRegistSlot *slot = quoteSlots.find(id);
        if (!slot) {
            logMissingSlot(id, removeType);
            continue;
        }
        if (removeType != QuoteRegistType_DeregistFull && removeType != QuoteRegistType_DeregistSimple)
            continue;
        std::shared_ptr<QuoteRegistSlot::Registration> removed;
        {
            std::lock_guard<ByteSpinLock> lock(slot->listenerLock);
            removed = removeDualLocked(*slot, id, listener, removeType == QuoteRegistType_DeregistFull, simpleOnly,
                                       unwatched);
        }
        if (removed)
            QuoteRegistSlot::waitForCalls(*removed);
    }
    if (!readyForRegist(getStatus()))
        return false;

    const int pushType = addType == QuoteRegistType_Full ? pushTypeFull : pushTypeSimple;
    CallbackOnce once(callback);
    sendRegistDual(once, RegistEndpoint(false, getSessionId()), pushType, onSide(added, false),
                   onSide(simpleOnly, false), onSide(unwatched, false));
    sendRegistDual(once, RegistEndpoint(true, getOuterSessionId()), pushType, onSide(added, true),
                   onSide(simpleOnly, true), onSide(unwatched, true));
    once.finish(getSessionId());
    return true;
}

void MarketManager::mergeQuotePush(const MarketPushQuoteMessageBase &push)
{
    QuoteRegistSlot *slot = quoteSlots.find(push.instrumentID);
    if (!slot)
        return;
    std::unique_lock<ByteSpinLock> lock(slot->quoteLock);
    InstrumentQuoteModel &quote = slot->quote;
    quote.instrumentID = push.instrumentID;
    quote.updateTime = push.hour * 10000 + push.minute * 100 + push.second;
    quote.date = push.date;
    for (const QuoteFieldItem &item : push.quote)
        item.applyTo(quote);
    const InstrumentQuoteModel merged = quote;
    lock.unlock();
    fanOutQuote(*slot, merged);
}

bool MarketManager::takeQuoteFrame(const QByteArray &frame, bool outer)
{
    QuotePushDecoder &decoder = outer ? outerQuoteDecoder : innerQuoteDecoder;
    switch (decoder.decode(frame)) {
    case QuotePushDecoder::NotQuote:
        return false;
    case QuotePushDecoder::Refused:
        LOG(ERROR) << QStringLiteral("%1行情推送帧无法解析，已丢弃。原因:%2，长度:%3")
                          .arg(outer ? QStringLiteral("Outer") : QString(), QString::fromUtf8(decoder.refusal()))
                          .arg(frame.size());
        return true;
    case QuotePushDecoder::Decoded:
        break;
    }
    QuoteRegistSlot *slot = quoteSlots.find(decoder.instrumentID());
    if (!slot)
        return true;
    std::unique_lock<ByteSpinLock> lock(slot->quoteLock);
    decoder.applyTo(slot->quote, slot->instrumentID);
    const InstrumentQuoteModel merged = slot->quote;
    lock.unlock();
    fanOutQuote(*slot, merged);
    return true;
}

void MarketManager::fanOutQuote(QuoteRegistSlot &slot, const InstrumentQuoteModel &merged)
{
    if (!slot.active.load())
        return;
    // One copy of the quote for all listeners of the push.
    QuoteRegistSlot::callListeners(
        *slot.currentListeners(), false, [&](IQuoteDataListener *listener) { listener->onSimpleQuotePushed(merged); },
        [](bool full) { LOG(DEBUG) << (full ? "Fulllistener is null" : "Simplelistener is null"); });
}

void MarketManager::dispatchKLineBars(const MarketPushKlineMessageBase &push)
{
    QuoteRegistSlot *slot = quoteSlots.find(push.instrumentID);
    if (!slot)
        return;
    const QuoteRegistSlot::ListenersPtr listeners = slot->currentListeners();
    if (listeners->fullListeners.empty())
        return;
    const qint16 barCount = qint16(push.klines.size());
    for (const PushKlineBar &bar : push.klines) {
        const sinalKlineData data = bar.toSinalKlineData(push.instrumentID, barCount);
        QuoteRegistSlot::callListeners(*listeners, true,
                                       [&](IQuoteDataListener *listener) { listener->onKLinePushed(data); });
    }
}

void MarketManager::dispatchDealDetailPush(const MarketPushDealDetailMessage &push)
{
    QuoteRegistSlot *slot = quoteSlots.find(push.instrumentID);
    if (!slot)
        return;
    QuoteRegistSlot::callListeners(*slot->currentListeners(), true, [&](IQuoteDataListener *listener) {
        listener->onDealDetailPushed(push.dealDetail);
    });
}

void MarketManager::reregisterQuotes(bool outer)
{
    QStringList withFull;
    QStringList simpleOnly;
    const int count = quoteSlots.count();
    for (int n = 0; n < count; ++n) {
        QuoteRegistSlot &slot = quoteSlots.at(n);
        if (!slot.active.load() || isOuterId(slot.instrumentID) != outer)
            continue;
        const QuoteRegistSlot::ListenersPtr listeners = slot.currentListeners();
        if (!listeners->fullListeners.empty())
            withFull.append(slot.instrumentID);
        else if (!listeners->simpleListeners.empty())
            simpleOnly.append(slot.instrumentID);
    }
    if (withFull.isEmpty() && simpleOnly.isEmpty())
        return;

    QString kind;
    std::unique_ptr<MarketMessageBase> reply;
    const RegistEndpoint endpoint(outer, outer ? getOuterSessionId() : getSessionId());
    if (!withFull.isEmpty() && !simpleOnly.isEmpty()) {
        reply = endpoint.send(pushTypeFull, true, withFull, pushTypeSimple, true, simpleOnly);
    } else {
        const bool full = !withFull.isEmpty();
        kind = full ? QStringLiteral("full") : QStringLiteral("sim");
        reply = endpoint.send(full ? pushTypeFull : pushTypeSimple, true, full ? withFull : simpleOnly);
    }
    const QString prefix = outer ? QStringLiteral("OUTER") : QString();
    if (reply->result == 0)
        LOG(INFO) << QStringLiteral("%1断线重连%2订阅处理成功").arg(prefix, kind);
    else
        LOG(ERROR) << QStringLiteral("%1断线重连%2订阅处理失败").arg(prefix, kind) << reply->message;
}

void MarketManager::clearAllQuoteListeners()
{
    const int count = quoteSlots.count();
    for (int n = 0; n < count; ++n) {
        QuoteRegistSlot &slot = quoteSlots.at(n);
        if (slot.active.load())
            slot.clearListeners();
    }
}

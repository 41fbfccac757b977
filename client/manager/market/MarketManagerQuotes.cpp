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

void splitBySide(const QStringList &ids, QStringList &inner, QStringList &outer)
{
    for (const QString &id : ids)
        (isOuterId(id) ? outer : inner).append(id);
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

    bool wasCalled() const { return called; }

private:
    const MarketManager::RegistCallback &callback;
    bool called = false;
};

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
    // A: ids whose request goes out with the call's push type; B: ids whose
    // last full listener left while simple ones stay.
    QStringList changed;
    QStringList simpleOnly;
    for (const QString &id : ids) {
        QuoteRegistSlot *slot = quoteSlots.find(id);
        if (!slot) {
            LOG(ERROR) << QStringLiteral("未能找到合约的注册管理数据。icode:%1 registType:%2").arg(id).arg(int(type));
            continue;
        }
        std::shared_ptr<QuoteRegistSlot::Registration> removed;
        {
            std::lock_guard<ByteSpinLock> lock(slot->listenerLock);
            const QuoteRegistSlot::Listeners &lists = slot->listenersLocked();
            const bool inFull = QuoteRegistSlot::Listeners::contains(lists.fullListeners, listener);
            const bool inSimple = QuoteRegistSlot::Listeners::contains(lists.simpleListeners, listener);
            if ((type == QuoteRegistType_DeregistFull && !inFull) || (type == QuoteRegistType_DeregistSimple && !inSimple)) {
                LOG(ERROR) << QStringLiteral("在没有注册信息的情况下收到了交易界面的取消注册命令。icode:%1 registType:%2")
                                  .arg(id)
                                  .arg(int(type));
                continue;
            }
            switch (type) {
            case QuoteRegistType_Simple:
                if (!inSimple) {
                    if (lists.fullListeners.empty())
                        changed.append(id);
                    slot->addLocked(listener, false);
                }
                break;
            case QuoteRegistType_Full:
                if (!inFull) {
                    slot->addLocked(listener, true);
                    changed.append(id);
                }
                break;
            case QuoteRegistType_DeregistFull: {
                removed = slot->removeLocked(listener, true);
                const QuoteRegistSlot::Listeners &left = slot->listenersLocked();
                if (left.fullListeners.empty() && !left.simpleListeners.empty())
                    simpleOnly.append(id);
                else if (left.isEmpty())
                    changed.append(id);
                break;
            }
            case QuoteRegistType_DeregistSimple:
                removed = slot->removeLocked(listener, false);
                if (slot->listenersLocked().isEmpty())
                    changed.append(id);
                break;
            }
        }
        // The listener may be destroyed once this call returns.
        if (removed)
            QuoteRegistSlot::waitForCalls(*removed);
        // Called outside the lock, so that a listener may register from here.
        if (pushSnapshotNow)
            pushSnapshot(slot->quoteCopy(), *slot->currentListeners());
    }

    const int current = getStatus();
    if (current != MarketManagerStatus_Ready) {
        LOG(ERROR) << QStringLiteral("当前MarketManager的状态为%1,无法进行行情预约操作").arg(current);
        return false;
    }

    const int pushType = pushTypeOf(type);
    QStringList innerChanged, outerChanged, innerSimpleOnly, outerSimpleOnly;
    splitBySide(changed, innerChanged, outerChanged);
    splitBySide(simpleOnly, innerSimpleOnly, outerSimpleOnly);

    CallbackOnce once(callback);
    // A side whose B list stands alone still tells its server to stop the
    // full pushes: those ids keep only quote listeners.
    if (!innerChanged.isEmpty() && !innerSimpleOnly.isEmpty()) {
        once.deliver(HttpCommUtil::registQuote(getSessionId(), pushType, pushSnapshotNow, innerChanged,
                                               pushTypeSimple, pushSnapshotNow, innerSimpleOnly)
                         .get());
    } else if (!innerChanged.isEmpty()) {
        once.deliver(HttpCommUtil::registQuote(getSessionId(), pushType, pushSnapshotNow, innerChanged).get());
    } else if (!innerSimpleOnly.isEmpty()) {
        once.deliver(
            HttpCommUtil::registQuote(getSessionId(), pushTypeSimple, pushSnapshotNow, innerSimpleOnly).get());
    }
    if (!outerChanged.isEmpty() && !outerSimpleOnly.isEmpty()) {
        once.deliver(HttpCommUtil::registOuterQuote(getOuterSessionId(), pushType, pushSnapshotNow, outerChanged,
                                                    pushTypeSimple, pushSnapshotNow, outerSimpleOnly)
                         .get());
    } else if (!outerChanged.isEmpty()) {
        once.deliver(
            HttpCommUtil::registOuterQuote(getOuterSessionId(), pushType, pushSnapshotNow, outerChanged).get());
    } else if (!outerSimpleOnly.isEmpty()) {
        once.deliver(HttpCommUtil::registOuterQuote(getOuterSessionId(), pushTypeSimple, pushSnapshotNow,
                                                    outerSimpleOnly)
                         .get());
    }
    if (!once.wasCalled()) {
        MarketRegistNoImplMessage noRequest(getSessionId());
        once.deliver(&noRequest);
    }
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
            LOG(ERROR) << QStringLiteral("未能找到合约的注册管理数据。icode:%1 registType:%2").arg(id).arg(int(addType));
            continue;
        }
        {
            std::lock_guard<ByteSpinLock> lock(slot->listenerLock);
            const QuoteRegistSlot::Listeners &lists = slot->listenersLocked();
            if (addType == QuoteRegistType_Simple && !QuoteRegistSlot::Listeners::contains(lists.simpleListeners, listener)) {
                if (lists.fullListeners.empty())
                    added.append(id);
                slot->addLocked(listener, false);
            } else if (addType == QuoteRegistType_Full && !QuoteRegistSlot::Listeners::contains(lists.fullListeners, listener)) {
                slot->addLocked(listener, true);
                added.append(id);
            }
        }
        pushSnapshot(slot->quoteCopy(), *slot->currentListeners());
    }
    for (const QString &id : removeIds) {
        QuoteRegistSlot *slot = quoteSlots.find(id);
        if (!slot) {
            LOG(ERROR) << QStringLiteral("未能找到合约的注册管理数据。icode:%1 registType:%2").arg(id).arg(int(removeType));
            continue;
        }
        if (removeType != QuoteRegistType_DeregistFull && removeType != QuoteRegistType_DeregistSimple)
            continue;
        std::shared_ptr<QuoteRegistSlot::Registration> removed;
        {
            std::lock_guard<ByteSpinLock> lock(slot->listenerLock);
            const bool full = removeType == QuoteRegistType_DeregistFull;
            removed = slot->removeLocked(listener, full);
            const QuoteRegistSlot::Listeners &left = slot->listenersLocked();
            if (full && left.fullListeners.empty() && !left.simpleListeners.empty())
                simpleOnly.append(id);
            if (left.isEmpty())
                unwatched.append(id);
        }
        if (removed)
            QuoteRegistSlot::waitForCalls(*removed);
    }

    const int current = getStatus();
    if (current != MarketManagerStatus_Ready) {
        LOG(ERROR) << QStringLiteral("当前MarketManager的状态为%1,无法进行行情预约操作").arg(current);
        return false;
    }

    const int pushType = addType == QuoteRegistType_Full ? pushTypeFull : pushTypeSimple;
    QStringList innerAdded, outerAdded, innerSimpleOnly, outerSimpleOnly, innerUnwatched, outerUnwatched;
    splitBySide(added, innerAdded, outerAdded);
    splitBySide(simpleOnly, innerSimpleOnly, outerSimpleOnly);
    splitBySide(unwatched, innerUnwatched, outerUnwatched);

    CallbackOnce once(callback);
    if (!innerAdded.isEmpty() || !innerUnwatched.isEmpty())
        once.deliver(HttpCommUtil::registQuote(getSessionId(), pushType, true, innerAdded, pushTypeStop, true,
                                               innerUnwatched)
                         .get());
    if (!innerSimpleOnly.isEmpty())
        once.deliver(HttpCommUtil::registQuote(getSessionId(), pushTypeSimple, true, innerSimpleOnly).get());
    if (!outerAdded.isEmpty() || !outerUnwatched.isEmpty())
        once.deliver(HttpCommUtil::registOuterQuote(getOuterSessionId(), pushType, true, outerAdded, pushTypeStop,
                                                    true, outerUnwatched)
                         .get());
    if (!outerSimpleOnly.isEmpty())
        once.deliver(
            HttpCommUtil::registOuterQuote(getOuterSessionId(), pushTypeSimple, true, outerSimpleOnly).get());
    if (!once.wasCalled()) {
        MarketRegistNoImplMessage noRequest(getSessionId());
        once.deliver(&noRequest);
    }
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
                          .arg(outer ? QStringLiteral("Outer") : QString(), QLatin1String(decoder.refusal()))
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
    if (!withFull.isEmpty() && !simpleOnly.isEmpty()) {
        reply = outer ? std::unique_ptr<MarketMessageBase>(HttpCommUtil::registOuterQuote(
                            getOuterSessionId(), pushTypeFull, true, withFull, pushTypeSimple, true, simpleOnly))
                      : std::unique_ptr<MarketMessageBase>(HttpCommUtil::registQuote(
                            getSessionId(), pushTypeFull, true, withFull, pushTypeSimple, true, simpleOnly));
    } else {
        const bool full = !withFull.isEmpty();
        kind = full ? QStringLiteral("full") : QStringLiteral("sim");
        const int pushType = full ? pushTypeFull : pushTypeSimple;
        const QStringList &ids = full ? withFull : simpleOnly;
        reply = outer ? std::unique_ptr<MarketMessageBase>(
                            HttpCommUtil::registOuterQuote(getOuterSessionId(), pushType, true, ids))
                      : std::unique_ptr<MarketMessageBase>(
                            HttpCommUtil::registQuote(getSessionId(), pushType, true, ids));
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

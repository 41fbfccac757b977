#include "manager/market/MarketManager.h"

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
void pushSnapshot(const InstrumentQuoteModel &quote, const QuoteRegistSlot::ListenerList &full,
                  const QuoteRegistSlot::ListenerList &simple)
{
    if (quote.instrumentID.isEmpty())
        return;
    for (IQuoteDataListener *listener : full) {
        if (listener)
            listener->onSimpleQuotePushed(quote);
    }
    for (IQuoteDataListener *listener : simple) {
        if (listener)
            listener->onSimpleQuotePushed(quote);
    }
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
        QuoteRegistSlot::ListenerList full;
        QuoteRegistSlot::ListenerList simple;
        slot->copyListeners(full, simple);
        pushSnapshot(slot->quoteCopy(), full, simple);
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
        QuoteRegistSlot::ListenerList full;
        QuoteRegistSlot::ListenerList simple;
        {
            std::lock_guard<ByteSpinLock> lock(slot->listenerLock);
            if ((type == QuoteRegistType_DeregistFull && !slot->fullListeners.contains(listener))
                || (type == QuoteRegistType_DeregistSimple && !slot->simpleListeners.contains(listener))) {
                LOG(ERROR) << QStringLiteral("在没有注册信息的情况下收到了交易界面的取消注册命令。icode:%1 registType:%2")
                                  .arg(id)
                                  .arg(int(type));
                continue;
            }
            switch (type) {
            case QuoteRegistType_Simple:
                if (!slot->simpleListeners.contains(listener)) {
                    slot->simpleListeners.append(listener);
                    if (slot->fullListeners.isEmpty())
                        changed.append(id);
                }
                break;
            case QuoteRegistType_Full:
                if (!slot->fullListeners.contains(listener)) {
                    slot->fullListeners.append(listener);
                    changed.append(id);
                }
                break;
            case QuoteRegistType_DeregistFull:
                slot->fullListeners.removeOne(listener);
                if (slot->fullListeners.isEmpty() && !slot->simpleListeners.isEmpty())
                    simpleOnly.append(id);
                else if (slot->fullListeners.isEmpty())
                    changed.append(id);
                break;
            case QuoteRegistType_DeregistSimple:
                slot->simpleListeners.removeOne(listener);
                if (slot->fullListeners.isEmpty() && slot->simpleListeners.isEmpty())
                    changed.append(id);
                break;
            }
            if (pushSnapshotNow) {
                full = slot->fullListeners;
                simple = slot->simpleListeners;
            }
        }
        // Called outside the lock, so that a listener may register from here.
        if (!full.isEmpty() || !simple.isEmpty())
            pushSnapshot(slot->quoteCopy(), full, simple);
    }

    const int current = status.load();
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
        once.deliver(HttpCommUtil::registQuote(sessionId.load(), pushType, pushSnapshotNow, innerChanged,
                                               pushTypeSimple, pushSnapshotNow, innerSimpleOnly)
                         .get());
    } else if (!innerChanged.isEmpty()) {
        once.deliver(HttpCommUtil::registQuote(sessionId.load(), pushType, pushSnapshotNow, innerChanged).get());
    } else if (!innerSimpleOnly.isEmpty()) {
        once.deliver(
            HttpCommUtil::registQuote(sessionId.load(), pushTypeSimple, pushSnapshotNow, innerSimpleOnly).get());
    }
    if (!outerChanged.isEmpty() && !outerSimpleOnly.isEmpty()) {
        once.deliver(HttpCommUtil::registOuterQuote(outerSessionId.load(), pushType, pushSnapshotNow, outerChanged,
                                                    pushTypeSimple, pushSnapshotNow, outerSimpleOnly)
                         .get());
    } else if (!outerChanged.isEmpty()) {
        once.deliver(
            HttpCommUtil::registOuterQuote(outerSessionId.load(), pushType, pushSnapshotNow, outerChanged).get());
    } else if (!outerSimpleOnly.isEmpty()) {
        once.deliver(HttpCommUtil::registOuterQuote(outerSessionId.load(), pushTypeSimple, pushSnapshotNow,
                                                    outerSimpleOnly)
                         .get());
    }
    if (!once.wasCalled()) {
        MarketRegistNoImplMessage noRequest(sessionId.load());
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
        QuoteRegistSlot::ListenerList full;
        QuoteRegistSlot::ListenerList simple;
        {
            std::lock_guard<ByteSpinLock> lock(slot->listenerLock);
            if (addType == QuoteRegistType_Simple && !slot->simpleListeners.contains(listener)) {
                slot->simpleListeners.append(listener);
                if (slot->fullListeners.isEmpty())
                    added.append(id);
            } else if (addType == QuoteRegistType_Full && !slot->fullListeners.contains(listener)) {
                slot->fullListeners.append(listener);
                added.append(id);
            }
            full = slot->fullListeners;
            simple = slot->simpleListeners;
        }
        if (!full.isEmpty() || !simple.isEmpty())
            pushSnapshot(slot->quoteCopy(), full, simple);
    }
    for (const QString &id : removeIds) {
        QuoteRegistSlot *slot = quoteSlots.find(id);
        if (!slot) {
            LOG(ERROR) << QStringLiteral("未能找到合约的注册管理数据。icode:%1 registType:%2").arg(id).arg(int(removeType));
            continue;
        }
        std::lock_guard<ByteSpinLock> lock(slot->listenerLock);
        if (removeType == QuoteRegistType_DeregistFull) {
            slot->fullListeners.removeOne(listener);
            if (slot->fullListeners.isEmpty() && !slot->simpleListeners.isEmpty())
                simpleOnly.append(id);
        } else if (removeType == QuoteRegistType_DeregistSimple) {
            slot->simpleListeners.removeOne(listener);
        } else {
            continue;
        }
        if (slot->fullListeners.isEmpty() && slot->simpleListeners.isEmpty())
            unwatched.append(id);
    }

    const int current = status.load();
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
        once.deliver(HttpCommUtil::registQuote(sessionId.load(), pushType, true, innerAdded, pushTypeStop, true,
                                               innerUnwatched)
                         .get());
    if (!innerSimpleOnly.isEmpty())
        once.deliver(HttpCommUtil::registQuote(sessionId.load(), pushTypeSimple, true, innerSimpleOnly).get());
    if (!outerAdded.isEmpty() || !outerUnwatched.isEmpty())
        once.deliver(HttpCommUtil::registOuterQuote(outerSessionId.load(), pushType, true, outerAdded, pushTypeStop,
                                                    true, outerUnwatched)
                         .get());
    if (!outerSimpleOnly.isEmpty())
        once.deliver(
            HttpCommUtil::registOuterQuote(outerSessionId.load(), pushTypeSimple, true, outerSimpleOnly).get());
    if (!once.wasCalled()) {
        MarketRegistNoImplMessage noRequest(sessionId.load());
        once.deliver(&noRequest);
    }
    return true;
}

void MarketManager::mergeQuotePush(const MarketPushQuoteMessageBase &push)
{
    QuoteRegistSlot *slot = quoteSlots.find(push.instrumentID);
    if (!slot)
        return;
    InstrumentQuoteModel merged;
    {
        std::lock_guard<ByteSpinLock> lock(slot->quoteLock);
        InstrumentQuoteModel &quote = slot->quote;
        quote.instrumentID = push.instrumentID;
        quote.updateTime = push.hour * 10000 + push.minute * 100 + push.second;
        quote.date = push.date;
        for (const QuoteFieldItem &item : push.quote)
            item.applyTo(quote);
        merged = quote;
    }
    if (!slot->active.load())
        return;

    QuoteRegistSlot::ListenerList full;
    QuoteRegistSlot::ListenerList simple;
    slot->copyListeners(full, simple);
    for (IQuoteDataListener *listener : qAsConst(full)) {
        if (listener)
            listener->onSimpleQuotePushed(merged);
        else
            LOG(DEBUG) << "Fulllistener is null";
    }
    for (IQuoteDataListener *listener : qAsConst(simple)) {
        if (listener)
            listener->onSimpleQuotePushed(merged);
        else
            LOG(DEBUG) << "Simplelistener is null";
    }
}

void MarketManager::dispatchKLineBars(const MarketPushKlineMessageBase &push)
{
    QuoteRegistSlot *slot = quoteSlots.find(push.instrumentID);
    if (!slot)
        return;
    QuoteRegistSlot::ListenerList full;
    QuoteRegistSlot::ListenerList simple;
    slot->copyListeners(full, simple);
    if (full.isEmpty())
        return;
    const qint16 barCount = qint16(push.klines.size());
    for (const PushKlineBar &bar : push.klines) {
        const sinalKlineData data = bar.toSinalKlineData(push.instrumentID, barCount);
        for (IQuoteDataListener *listener : qAsConst(full)) {
            if (listener)
                listener->onKLinePushed(data);
        }
    }
}

void MarketManager::dispatchDealDetailPush(const MarketPushDealDetailMessage &push)
{
    QuoteRegistSlot *slot = quoteSlots.find(push.instrumentID);
    if (!slot)
        return;
    QuoteRegistSlot::ListenerList full;
    QuoteRegistSlot::ListenerList simple;
    slot->copyListeners(full, simple);
    for (IQuoteDataListener *listener : qAsConst(full)) {
        if (listener)
            listener->onDealDetailPushed(push.dealDetail);
    }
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
        std::lock_guard<ByteSpinLock> lock(slot.listenerLock);
        if (!slot.fullListeners.isEmpty())
            withFull.append(slot.instrumentID);
        else if (!slot.simpleListeners.isEmpty())
            simpleOnly.append(slot.instrumentID);
    }
    if (withFull.isEmpty() && simpleOnly.isEmpty())
        return;

    QString kind;
    std::unique_ptr<MarketMessageBase> reply;
    if (!withFull.isEmpty() && !simpleOnly.isEmpty()) {
        reply = outer ? std::unique_ptr<MarketMessageBase>(HttpCommUtil::registOuterQuote(
                            outerSessionId.load(), pushTypeFull, true, withFull, pushTypeSimple, true, simpleOnly))
                      : std::unique_ptr<MarketMessageBase>(HttpCommUtil::registQuote(
                            sessionId.load(), pushTypeFull, true, withFull, pushTypeSimple, true, simpleOnly));
    } else {
        const bool full = !withFull.isEmpty();
        kind = full ? QStringLiteral("full") : QStringLiteral("sim");
        const int pushType = full ? pushTypeFull : pushTypeSimple;
        const QStringList &ids = full ? withFull : simpleOnly;
        reply = outer ? std::unique_ptr<MarketMessageBase>(
                            HttpCommUtil::registOuterQuote(outerSessionId.load(), pushType, true, ids))
                      : std::unique_ptr<MarketMessageBase>(
                            HttpCommUtil::registQuote(sessionId.load(), pushType, true, ids));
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

/*
 * Stores new conditional orders and words what the trader is told about them. Both store overloads
 * pass their own insert function and engine name to one shared template, which builds the refusal
 * text from the order's description. Failures end in a single telling step that reaches the
 * program log, the log view and a popup, while a successful announcement goes to the two logs
 * only.
 */
#include "localCondOrder/manager/CondOrderAddNotice.h"

#include "db/LocalDBManager.h"
#include "db/StoreRefusal.h"
#include "model/PriceText.h"
#include "util/CodeText.h"
#include "util/LogManager.h"
#include "util/PopupManage.h"

#include <easylogging++.h>

namespace {

const QString priceEngine = QStringLiteral("价格条件单");
const QString timeEngine = QStringLiteral("时间条件单");

// " 卖 平仓 1 手，账号：880001"
template <class Order>
QString sideAndLots(const Order &order)
{
    // The direction and offset texts are filled in by one call, so a percent sign in either is not
    // taken for a later placeholder.
    return QStringLiteral(" %1 %2 %3 手，账号：%4")
        .arg(order.direction == LOCTradeDirectionType_Buy ? QStringLiteral("买") : QStringLiteral("卖"),
             offsetFlagText(order.offset))
        .arg(order.orderCount)
        .arg(order.accountName);
}

} // namespace

void CondOrderAddNotice::stored(const QString &announced)
{
    if (announced.isEmpty())
        return;
    LOG(INFO) << announced;
    LogManager::instance()->addLog(LogLevelInfo, announced);
}

bool CondOrderAddNotice::store(LocalPriceCondOrderModel &order, QString *actionRefused)
{
    return storeOne(order, &LocalDBManager::insertLocalPriceCond, priceEngine, actionRefused);
}

bool CondOrderAddNotice::store(LocalTimeCondOrderModel &order, QString *actionRefused)
{
    return storeOne(order, &LocalDBManager::insertLocalTimeCond, timeEngine, actionRefused);
}

template <class Order>
bool CondOrderAddNotice::storeOne(Order &order, bool (LocalDBManager::*insert)(Order *), const QString &engine,
                                  QString *actionRefused)
{
    // A reason carried over from an earlier order of the same action skips the insert altogether,
    // so this order is refused without touching the database again. Without the pointer, each
    // order tries for itself.
    QString why = actionRefused ? *actionRefused : QString();
    if (why.isEmpty()) {
        // Cleared before the insert, so that the reason read after a failure belongs to this
        // insert and not to an older one.
        StoreRefusal::forget();
        if ((LocalDBManager::instance()->*insert)(&order))
            return true;
        why = StoreRefusal::lastRefused();
        // Handed back for the caller's next order. If no reason was recorded this stays empty, and
        // the next order tries the database again.
        if (actionRefused)
            *actionRefused = why;
    }
    QString text = QStringLiteral("%1未能写入本地数据库，未添加，不会触发：%2").arg(engine, described(order));
    // The order named first, then what held the database.
    if (!why.isEmpty())
        text += QStringLiteral("；") + why;
    tell(engine, text);
    return false;
}

void CondOrderAddNotice::rewriteUnstored(const LocalPriceCondOrderModel &order)
{
    tell(priceEngine, QStringLiteral("自动止盈止损条件单ID:%1 未能按持仓变化写入本地数据库，仍按原条件工作；未写入的条件：%2")
                          .arg(order.id)
                          .arg(described(order)));
}

void CondOrderAddNotice::unreadableTime(const LocalTimeCondOrderModel &order, bool changing)
{
    tell(timeEngine, QStringLiteral("时间条件单的触发时间“%1”无法识别，%2：%3")
                         .arg(order.time, changing ? QStringLiteral("未修改") : QStringLiteral("未添加"),
                              described(order)));
}

// Tells the trader and also returns a shorter text without the order's details, since the row that
// shows it already stands for the order.
QString CondOrderAddNotice::unreadableTimeLoaded(const LocalTimeCondOrderModel &order)
{
    tell(timeEngine, QStringLiteral("时间条件单ID:%1 的触发时间“%2”无法识别，不会触发：请删除后重新添加；%3")
                         .arg(order.id)
                         .arg(order.time, described(order)));
    return QStringLiteral("触发时间无法识别，不会触发：请删除后重新添加");
}

QString CondOrderAddNotice::described(const LocalPriceCondOrderModel &order)
{
    // Any nonzero price type reads as the opposite price and any nonzero comparison as less than
    // or equal; zero gives the last price and greater than or equal.
    return QStringLiteral("合约：%1 ;当 %2 %3 %4 时")
               .arg(order.instrumentId,
                    order.condOrderPriceType != 0 ? QStringLiteral("对手价") : QStringLiteral("最新价"),
                    order.compareCond != 0 ? QStringLiteral("小于等于") : QStringLiteral("大于等于"),
                    PriceText::of(order.instrumentId, order.basePriceCond))
        + sideAndLots(order);
}

QString CondOrderAddNotice::described(const LocalTimeCondOrderModel &order)
{
    return QStringLiteral("合约：%1 ;%2 时").arg(order.instrumentId, order.time) + sideAndLots(order);
}

// Emits the popup signal on the calling thread, so a receiver living on another thread gets it
// through Qt's queued delivery when connected the default way.
void CondOrderAddNotice::tell(const QString &title, const QString &text)
{
    LOG(ERROR) << text;
    LogManager::instance()->addLog(LogLevelError, text);
    emit PopupManage::instance()->ShowInfomation(title, text);
}

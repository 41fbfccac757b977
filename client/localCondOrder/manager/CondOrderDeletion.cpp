/*
 * Answers a delete request for an order its engine is not working on, from the in-flight flag and
 * the stored row. An empty result means success, so each refusal must return a text.
 */
#include "localCondOrder/manager/CondOrderDeletion.h"

#include "localCondOrder/manager/CondOrderFiringTraits.h"

#include <easylogging++.h>

template <class Order>
QString CondOrderDeletion<Order>::unstoredText()
{
    return QStringLiteral("未能写入本地数据库，条件单未删除");
}

template <class Order>
QString CondOrderDeletion<Order>::deleteNotWorking(int id, bool inFlight, const Write &write)
{
    const QString engine = CondOrderFiringTraits<Order>::engineName();
    if (inFlight) {
        LOG(WARNING) << QStringLiteral("删除%1时，ID:%2的报单尚无结果，未删除").arg(engine).arg(id);
        return QStringLiteral("条件单已触发，正在等待报单结果，暂不能删除");
    }
    Order row;
    bool found = false;
    // A failed read and an absent row are kept apart: the first refuses the deletion, the second
    // counts as done.
    if (!CondOrderFiringTraits<Order>::readOne(id, &row, &found)) {
        LOG(ERROR) << QStringLiteral("删除%1时，未能读取ID:%2的记录，未删除").arg(engine).arg(id);
        return QStringLiteral("未能读取本地数据库，条件单未删除");
    }
    if (!found) {
        // Nothing is stored of it: the trader's row is all there is.
        LOG(ERROR) << QStringLiteral("删除%1时，未能找到id：%2的Model,有可能是已经触发了引起的...").arg(engine).arg(id);
        return QString();
    }
    // The whole row just read is written back with only this flag changed, so its other columns
    // keep their stored values.
    row.isValid = 0;
    if (!write(row)) {
        LOG(ERROR) << QStringLiteral("删除%1时，更新数据库数据时失败...").arg(engine);
        return unstoredText();
    }
    LOG(INFO) << QStringLiteral("删除%1时，ID:%2已不在运行中，已删除其记录").arg(engine).arg(id);
    return QString();
}

// The template bodies live in this source file, so another order type needs its own instantiation
// here to link.
template class CondOrderDeletion<LocalPriceCondOrderModel>;
template class CondOrderDeletion<LocalTimeCondOrderModel>;

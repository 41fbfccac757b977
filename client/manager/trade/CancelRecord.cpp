/*
 * Builds the one-line text of a cancel: side, offset and price are turned into words first, then a
 * translated pattern takes them together with the account, volume and key.
 */
#include "manager/trade/CancelRecord.h"

#include "model/PriceText.h"
#include "util/CodeText.h"

#include <QCoreApplication>

namespace {

class CancelRecordText
{
    Q_DECLARE_TR_FUNCTIONS(CancelRecord)
};

} // namespace

QString CancelRecord::started(const LOCOrderModel &order)
{
    const QString side = order.direction == LOCTradeDirectionType_Buy ? CancelRecordText::tr("买")
                                                                       : CancelRecordText::tr("卖");
    // Any price type other than a limit price reads as 市价, and its limitPrice is not looked at.
    const QString price = order.priceType == LOCTradeOrderPriceType_LimitPrice
                              ? PriceText::of(order.instrumentId, order.limitPrice)
                              : CancelRecordText::tr("市价");
    // The five strings are filled in one pass, so none of them is searched for the others'
    // markers; volume and key then take the lowest markers left, %6 and %7.
    return CancelRecordText::tr("账号%1开始撤单。%2 %3%4 %5 %6手（%7）")
        .arg(order.accountName, order.instrumentId, side, offsetFlagText(order.offset), price)
        .arg(order.volume)
        .arg(order.orderKey);
}

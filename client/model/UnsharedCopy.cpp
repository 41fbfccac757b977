/*
 * Builds record copies in two steps: an ordinary copy, whose strings still share their data with
 * the source, then own() on the listed strings to give each its own buffer. A QString member added
 * to one of these records has to join its list here, or the copy goes on sharing it.
 */
#include "model/UnsharedCopy.h"

LOCOrderModel UnsharedCopy::of(const LOCOrderModel &order)
{
    LOCOrderModel copy = order;
    for (QString *text : {&copy.orderKey, &copy.instrumentId, &copy.insertDate, &copy.insertTime, &copy.updateTime,
                          &copy.statusMessage, &copy.orderSysId, &copy.tradeId, &copy.accountName})
        own(*text);
    return copy;
}

LOCTradeModel UnsharedCopy::of(const LOCTradeModel &trade)
{
    LOCTradeModel copy = trade;
    for (QString *text : {&copy.tradeIdOfFill, &copy.instrumentId, &copy.exchangeCode, &copy.exchangeId,
                          &copy.tradeTime, &copy.tradingDay, &copy.orderKey, &copy.orderSysId, &copy.tradeId,
                          &copy.accountName})
        own(*text);
    return copy;
}

LOCInvestorPositionModel UnsharedCopy::of(const LOCInvestorPositionModel &position)
{
    LOCInvestorPositionModel copy = position;
    for (QString *text : {&copy.instrumentId, &copy.currencyId, &copy.accountId, &copy.accountName})
        own(*text);
    return copy;
}

LOCTradingAccountModel UnsharedCopy::of(const LOCTradingAccountModel &funds)
{
    LOCTradingAccountModel copy = funds;
    for (QString *text : {&copy.accountId, &copy.tradingDay, &copy.currencyId})
        own(*text);
    return copy;
}

void UnsharedCopy::own(QString &text)
{
    // A null string has no buffer to separate and stays null. Otherwise the pointer-and-length
    // constructor copies the characters, where a plain assignment would only share them again.
    if (!text.isNull())
        text = QString(text.constData(), text.size());
}

void UnsharedCopy::replace(QString &text, const QString &with)
{
    // Copy, swap and the copy's end (the old text's) are all inline.
    QString copy(with);
    // After the swap the local holds the old text and releases it on leaving the function.
    text.swap(copy);
}

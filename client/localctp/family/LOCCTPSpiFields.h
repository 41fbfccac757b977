#pragma once

#include "localctp/api/BrokerTextCodec.h"
#include "localctp/localunit/LOCFillsCountedByLists.h"
#include "model/LOCOrderModel.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <easylogging++.h>

#include <cstring>

// The Spi whose parts read the records (LOCCTPSpi.h).
template <class Traits>
class LOCCTPSpi;

// The fields of a vendor's records as LOCCTPSpi and its parts read them:
// texts, instrument ids, the broker's error information, the insert time of
// an order record and the hedge of the order flow.
struct LOCCTPSpiFields
{
    // Broker texts come in GB18030; identifiers, dates and times are ASCII.
    template <std::size_t N>
    static QString brokerText(const char (&field)[N])
    {
        return QString::fromStdString(BrokerTextCodec::fieldToUtf8(field));
    }

    template <std::size_t N>
    static QString idText(const char (&field)[N])
    {
        return QString::fromUtf8(field, static_cast<int>(strnlen(field, N)));
    }

    // The overseas API names an instrument by code and exchange.
    template <class Traits, class Record>
    static QString instrumentIdOf(const Record &record)
    {
        if constexpr (Traits::instrumentIdWithExchange)
            return QString("%1.%2").arg(idText(record.InstrumentID), idText(record.ExchangeID));
        else
            return idText(record.InstrumentID);
    }

    template <class Record>
    static QString exchangeOrderIdOf(const Record &record)
    {
        return LOCFillsCountedByLists::exchangeOrderId(idText(record.ExchangeID), idText(record.OrderSysID));
    }

    // False for no error information or ErrorID 0; otherwise logs the error.
    template <class RspInfo>
    static bool isErrorRspInfo(RspInfo *info)
    {
        if (!carriesError(info))
            return false;
        logError(info);
        return true;
    }
    // The same test without the line: for an error a caller logs once of
    // two answers that tell it (LOCCTPSpiRefusals).
    template <class RspInfo>
    static bool carriesError(RspInfo *info)
    {
        return info != nullptr && info->ErrorID != 0;
    }
    template <class RspInfo>
    static void logError(RspInfo *info)
    {
        LOG(ERROR) << QString("返回错误.ErrorID=%1, ErrorMsg=%2").arg(info->ErrorID).arg(brokerText(info->ErrorMsg));
    }

    // Hedge of an order of the order flow: '1', '2', '3' kept, '5' else.
    static LOCTradeHedgeType flowHedge(char code)
    {
        return code == '1' || code == '2' || code == '3' ? LOCTradeHedgeType(code) : LOCTradeHedgeType_MarketMaker;
    }

    static QString currentTime() { return QTime::currentTime().toString("hh:mm:ss"); }

    // The insert date and time a record carries; today and now where it
    // carries none.
    template <class Record>
    static void takeInsertTime(LOCOrderModel &order, const Record &record)
    {
        order.insertDate = idText(record.InsertDate);
        if (order.insertDate.isEmpty())
            order.insertDate = QDate::currentDate().toString("yyyyMMdd");
        order.insertTime = idText(record.InsertTime);
        if (order.insertTime.isEmpty())
            order.insertTime = currentTime();
    }
};

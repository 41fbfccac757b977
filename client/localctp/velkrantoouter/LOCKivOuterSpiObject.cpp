/*
 * Collects exchange rates from the overseas instrument query, one record a call, into
 * chain.exchangeRates, and reports the query's end to the login chain through loginAnswer() while
 * a login is running.
 */
#include "localctp/velkrantoouter/LOCKivOuterSpiObject.h"

void LOCKivOuterSpiObject::OnRspQryInstrument(velkrantoouter::CThostFtdcInstrumentField *record,
                                              velkrantoouter::CThostFtdcRspInfoField *info, int requestId,
                                              bool isLast)
{
    if (!ctpObject)
        return;
    const bool loggingIn = ctpObject->state.load() == Adapter::StateLoggingIn;
    if (record == nullptr || isErrorRspInfo(info)) {
        LOG(ERROR) << QString("查询合约结果失败");
        // The login asks again; what came of this answer does not count.
        if (loggingIn) {
            chain.exchangeRates.clear();
            loginAnswer(requestId, true);
        }
        return;
    }
    LOCInstrumentExchangeRate rate;
    rate.exchangeId = idText(record->ExchangeID);
    rate.instrumentKey = QStringLiteral("%1.%2").arg(idText(record->InstrumentID), rate.exchangeId);
    rate.currencyId = idText(record->CurrencyID);
    bool number = false;
    // Text that is no number, an empty one included, becomes 0.0; the instrument stays in the
    // list.
    rate.exchangeRate = idText(record->ExchangeRate).toDouble(&number);
    if (!number)
        rate.exchangeRate = 0.0;
    chain.exchangeRates.append(rate);
    // Only the last record ends the login step; earlier ones just add to the list.
    if (isLast && loggingIn)
        loginAnswer(requestId, false);
}

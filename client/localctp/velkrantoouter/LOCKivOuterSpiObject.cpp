#include "localctp/velkrantoouter/LOCKivOuterSpiObject.h"

void LOCKivOuterSpiObject::OnRspQryInstrument(velkrantoouter::CThostFtdcInstrumentField *record,
                                              velkrantoouter::CThostFtdcRspInfoField *info, int,
                                              bool isLast)
{
    if (!ctpObject)
        return;
    if (record == nullptr || isErrorRspInfo(info)) {
        // The post-login poll runs out and reports the failure.
        LOG(ERROR) << QString("查询合约结果失败");
        return;
    }
    LOCInstrumentExchangeRate rate;
    rate.exchangeId = idText(record->ExchangeID);
    rate.instrumentKey = QStringLiteral("%1.%2").arg(idText(record->InstrumentID), rate.exchangeId);
    rate.currencyId = idText(record->CurrencyID);
    bool number = false;
    rate.exchangeRate = idText(record->ExchangeRate).toDouble(&number);
    if (!number)
        rate.exchangeRate = 0.0;
    exchangeRates.append(rate);
    if (isLast) {
        exchangeRatesDone = true;
        if (ctpObject->state.load() == Adapter::StateLoggingIn)
            waitingForAnswer = false;
    }
}

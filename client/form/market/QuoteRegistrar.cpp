#include "form/market/QuoteRegistrar.h"

#include "message/market/MarketMessageBase.h"

#include <easylogging++.h>

void QuoteRegistrar::logRegistResult(MarketMessageBase *reply)
{
    // Command 101 answers a quote/regist request; 0 stands for a
    // registration that needed no request.
    if (!reply) {
        LOG(ERROR) << QStringLiteral("处理失败");
    } else if (reply->command == 0) {
        LOG(INFO) << QStringLiteral("无需进行任何操作");
    } else if (reply->command == 101) {
        if (reply->result == 0)
            LOG(INFO) << QStringLiteral("处理成功");
        else
            LOG(ERROR) << QStringLiteral("处理失败");
    }
}

/*
 * Turns a registration's answer into at most one log line; command 0 is reported as nothing to do
 * whatever its result, and a nonzero result counts as failure only for the registration reply's
 * command.
 */
#include "localCondOrder/manager/QuoteRegistReply.h"

#include "message/market/MarketMessageBase.h"

#include <QCoreApplication>

#include <easylogging++.h>

namespace {
constexpr qint16 registReplyCommand = 101;

QString tr(const char *text)
{
    return QCoreApplication::translate("QuoteRegistReply", text);
}
} // namespace

void QuoteRegistReply::log(MarketMessageBase *reply)
{
    if (!reply)
        LOG(ERROR) << tr("处理失败");
    else if (reply->command == 0)
        LOG(INFO) << tr("无需进行任何操作");
    else if (reply->command == registReplyCommand && reply->result != 0)
        LOG(ERROR) << tr("处理失败");
    else if (reply->command == registReplyCommand)
        LOG(INFO) << tr("处理成功");
}

/*
 * Passes the same 124 and backupSnapshot as the domestic backup; apart from the class name, only
 * the final true differs.
 */
#include "message/market/MarketFetchOuterBackupQuoteMessage.h"

MarketFetchOuterBackupQuoteMessage::MarketFetchOuterBackupQuoteMessage(
    qint32 session, const QStringList &instrumentKeys)
    : MarketSnapshotMessageBase(QStringLiteral("MarketFetchOuterBackupQuoteMessage"), 124, session,
                                instrumentKeys, QStringLiteral("backupSnapshot"), true)
{
}

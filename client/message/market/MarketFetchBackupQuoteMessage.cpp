/*
 * Sets up the snapshot base for the domestic backup with 124 and backupSnapshot, where the
 * first-choice quote message passes 123 and instrumentSnapshot.
 */
#include "message/market/MarketFetchBackupQuoteMessage.h"

MarketFetchBackupQuoteMessage::MarketFetchBackupQuoteMessage(qint32 session,
                                                             const QStringList &instrumentKeys)
    : MarketSnapshotMessageBase(QStringLiteral("MarketFetchBackupQuoteMessage"), 124, session,
                                instrumentKeys, QStringLiteral("backupSnapshot"), false)
{
}

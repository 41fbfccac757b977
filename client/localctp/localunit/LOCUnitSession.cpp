/*
 * Stores what a login answered and builds order keys from it: session 7, front 2 and reference 35
 * give "7|2|000000000035".
 */
#include "localctp/localunit/LOCUnitSession.h"

void LOCUnitSession::take(int sessionId, int frontId, int maxOrderRef)
{
    m_sessionId = sessionId;
    m_frontId = frontId;
    orderKeyPrefix = QString("%1|%2|").arg(sessionId).arg(frontId);
    m_maxOrderRef = maxOrderRef;
}

void LOCUnitSession::clear()
{
    // The reference restarts at 0 along with the ids.
    m_sessionId = 0;
    m_frontId = 0;
    m_maxOrderRef = 0;
}

QString LOCUnitSession::orderKeyOf(int orderRef) const
{
    return orderKeyPrefix + referenceOf(orderRef);
}

QString LOCUnitSession::referenceOf(int orderRef)
{
    return QString::asprintf("%012d", orderRef);
}

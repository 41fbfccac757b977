/*
 * Turns a kind into the unit's login wait and request spacings and passes the query values on to
 * the schedule.
 */
#include "localctp/localunit/LOCUnitPacing.h"

#include "localctp/localunit/LOCUnitKinds.h"

#include <easylogging++.h>

namespace {

// The kind only decides whether the stored value counts; it does not select the value.
int ofKnownKind(int kind, int value)
{
    if (!LOCUnitKinds::known(kind)) {
        LOG(ERROR) << QString("CTP Object类型未定，无法处理");
        return -1;
    }
    return value;
}

} // namespace

void LOCUnitPacing::setKind(int kind)
{
    // Overwrites what the setters stored before, so a shortened value must be set after this call.
    m_loginWaitMs = LOCUnitKinds::loginWaitMsOf(kind);
    m_orderInsertIntervalMs = LOCUnitKinds::orderInsertIntervalOf(kind);
    m_queryIntervalMs = LOCUnitKinds::queryIntervalOf(kind);
}

int LOCUnitPacing::orderInsertIntervalOf(int kind) const
{
    return ofKnownKind(kind, m_orderInsertIntervalMs);
}

int LOCUnitPacing::queryIntervalOf(int kind) const
{
    return ofKnownKind(kind, m_queryIntervalMs);
}

void LOCUnitPacing::applyTo(LOCQuerySchedule &schedule, int kind) const
{
    schedule.setKindSpacingMs(queryIntervalOf(kind));
    schedule.setAssumedFrontSpacingMs(m_queryGapMs);
    schedule.setAnswerTimeoutMs(m_queryAnswerTimeoutMs);
}

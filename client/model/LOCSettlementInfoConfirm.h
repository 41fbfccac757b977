#pragma once

#include <QMetaType>
#include <QString>

// Confirmation of a settlement statement. An empty confirmDate means the
// statement of the day has not been confirmed.
class LOCSettlementInfoConfirm
{
public:
    QString brokerId;
    QString investorId;
    // yyyyMMdd
    QString confirmDate;
    // hh:mm:ss
    QString confirmTime;
};

Q_DECLARE_METATYPE(LOCSettlementInfoConfirm)

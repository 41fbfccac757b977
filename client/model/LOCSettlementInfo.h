#pragma once

#include <QMetaType>
#include <QString>

// A settlement statement.
class LOCSettlementInfo
{
public:
    QString tradingDay;
    qint32 settlementId = 0;
    QString brokerId;
    QString investorId;
    qint32 sequenceNo = 0;
    // The statement text.
    QString content;
};

Q_DECLARE_METATYPE(LOCSettlementInfo)

#pragma once

#include <QMetaType>
#include <QString>

// The holder of an account.
class LOCInvestor
{
public:
    QString investorName;
};

Q_DECLARE_METATYPE(LOCInvestor)

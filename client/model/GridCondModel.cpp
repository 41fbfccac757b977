#include "model/GridCondModel.h"

QString GridCondModel::toString() const
{
    // One pass over the texts, so a name holding "%5" stays as it is.
    return QStringLiteral("id:%1,accountId:%2,accountName:%3,instrumentid:%4,triggerPriceType:%5,isAllTraded:%6,"
                          "buyParam:%7,sellParam:%8,cycleNum:%9,isStart:%10")
        .arg(QString::number(id), accountId, accountName, instrumentid, QString::number(triggerPriceType),
             QString::number(isAllTraded ? 1 : 0), QString::number(buyParam), QString::number(sellParam),
             QString::number(cycleNum))
        .arg(isStart ? 1 : 0);
}

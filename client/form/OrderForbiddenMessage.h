#pragma once

#include <QDateTime>
#include <QString>

// One row of the blocked-order list: what a risk limit did to an account.
struct OrderForbiddenMessage
{
    // Local date and time at which the event was received.
    QDateTime time;
    // The account number (AccountModel::accountName).
    QString account;
    QString message;
};

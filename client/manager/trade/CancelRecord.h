#pragma once

#include "model/LOCOrderModel.h"

#include <QString>

// The log record of a cancel the client sends, as the trader reads it in
// the log view and the status bar: the account, then the order as the
// trader knows it (instrument, side and offset, price, volume) and last its
// key, which the status bar's narrow line leaves out first. Every path that
// cancels writes it through here. Any thread.
class CancelRecord
{
public:
    // "账号880001开始撤单。T2406 买开仓 102.425 1手（210000003|1|000000000012）"
    static QString started(const LOCOrderModel &order);
};

#pragma once

#include "model/LOCInvestorPositionModel.h"
#include "model/LOCOrderModel.h"
#include "model/LOCTradeModel.h"
#include "model/LOCTradingAccountModel.h"

#include <QList>
#include <QString>

// Copies of records whose texts share nothing with the original's, for
// records handed to another thread. Sharing is safe, as Qt counts references
// atomically, but a thread that replaces a record's text drops the old
// text's reference inside QtCore, where the race detector cannot see it: a
// copy another thread holds that still shares the text is then freed with no
// ordering the detector knows after the first thread's last read of it. A
// hand-over of copies that own their texts is one it can follow.
//
// Plain values, any thread.
class UnsharedCopy
{
public:
    static LOCOrderModel of(const LOCOrderModel &order);
    static LOCTradeModel of(const LOCTradeModel &trade);
    static LOCInvestorPositionModel of(const LOCInvestorPositionModel &position);
    static LOCTradingAccountModel of(const LOCTradingAccountModel &funds);

    template <class T>
    static QList<T> of(const QList<T> &list)
    {
        QList<T> copy;
        copy.reserve(list.size());
        for (const T &item : list)
            copy.append(of(item));
        return copy;
    }

    // Replaces a record's text in place. QString's copy assignment drops the
    // old text's reference inside QtCore; this drops it here, where the race
    // detector sees it, so a copy another thread holds of the old text is
    // freed in an order it can follow.
    static void replace(QString &text, const QString &with);

private:
    static void own(QString &text);
};

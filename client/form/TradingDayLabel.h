#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

// The status bar's notice of the accounts' trading days: which account
// entered which trading day ("账户880001、880002进入新的交易日20261215"). The
// accounts of one day stand together, in the order they entered it; an
// account entering another day starts the notice anew. It stays until the
// next day or the logout, unlike the latest-log label beside it, whose
// message the next record replaces within the same second. GUI thread.
class TradingDayLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TradingDayLabel(QWidget *parent = nullptr);

    // The account (its broker account number) entered that day (yyyyMMdd).
    void enter(const QString &accountName, const QString &tradingDay);
    // Nobody is logged in any more: nothing to say.
    void forget();

private:
    QString m_tradingDay;
    QStringList m_accounts;
};

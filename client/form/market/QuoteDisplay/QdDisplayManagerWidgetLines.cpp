// The chart window as an account listener: the lines of the current
// account's positions and working orders in the instrument on show.
#include "form/market/QuoteDisplay/QdDisplayManagerWidget.h"

bool QdDisplayManagerWidget::isCurrentAccount(const TraderData *account) const
{
    return account && account->account.current && pages;
}

void QdDisplayManagerWidget::traderStatusChanged(TraderData *account, TraderStatus status)
{
    // The order lines follow the status too: an account that goes offline
    // keeps its order list, whose working orders must not stay drawn.
    if (isCurrentAccount(account)) {
        emit positionLineChanged(account, status);
        emit orderLineChanged(account, status);
    }
}

void QdDisplayManagerWidget::positionChanged(TraderData *account, const QList<LOCInvestorPositionModel> &,
                                             TraderDataManagerTypes::PositionChangeType)
{
    if (isCurrentAccount(account) && account->status == TraderStatus_Normal)
        emit positionLineChanged(account, TraderStatus_Normal);
}

void QdDisplayManagerWidget::orderChanged(TraderData *account, const QList<LOCOrderModel> &,
                                          TraderDataManagerTypes::OrderChangeType)
{
    if (isCurrentAccount(account) && account->status == TraderStatus_Normal)
        emit orderLineChanged(account, TraderStatus_Normal);
}

void QdDisplayManagerWidget::tradingDayChanged(TraderData *account, const QString &)
{
    orderChanged(account, {}, TraderDataManagerTypes::OrderChangeType_Init);
}

void QdDisplayManagerWidget::orderAction(TraderData *account, const LOCOrderModel &)
{
    orderChanged(account, {}, TraderDataManagerTypes::OrderChangeType());
}

void QdDisplayManagerWidget::accountSelectedChanged(TraderData *account, bool)
{
    if (account)
        traderStatusChanged(account, account->status);
}

void QdDisplayManagerWidget::currentAccountChanged(TraderData *account, bool)
{
    accountSelectedChanged(account, true);
}

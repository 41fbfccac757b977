/*
 * Hides the child explicitly, so that showing the host later leaves it hidden.
 */
#include "form/market/TraderDetailViewBase.h"

TraderDetailViewBase::TraderDetailViewBase(QWidget *host) : QWidget(host), host(host)
{
    hide();
}

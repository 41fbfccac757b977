/*
 * Sets up a ladder part as a hidden child widget, which Qt deletes with its host.
 */
#include "custom/orderview/OrderViewBase.h"

OrderViewBase::OrderViewBase(QWidget *host) : QWidget(host), hostWidget(host)
{
    hide();
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

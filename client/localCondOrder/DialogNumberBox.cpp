/*
 * Passes the box's text rather than its value() to the typed-number rule, together with the box's
 * own limits; zero decimals means a whole number.
 */
#include "localCondOrder/DialogNumberBox.h"

#include <QDoubleSpinBox>
#include <QSpinBox>

TypedNumberRule::Typed DialogNumberBox::read(const QString &field, const QSpinBox *box)
{
    return TypedNumberRule::typedNumber(field, box->text(), box->minimum(), box->maximum(), true);
}

TypedNumberRule::Typed DialogNumberBox::read(const QString &field, const QDoubleSpinBox *box)
{
    return TypedNumberRule::typedNumber(field, box->text(), box->minimum(), box->maximum(), box->decimals() == 0);
}

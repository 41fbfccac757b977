/*
 * Checks the text by a linear search of a fixed list; an empty list leaves every text
 * Intermediate.
 */
#include "form/trade/InstrumentIDValidator.h"

InstrumentIDValidator::InstrumentIDValidator(QObject *parent, const QStringList &ids)
    : QValidator(parent)
    , ids(ids)
{
}

QValidator::State InstrumentIDValidator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos)
    return ids.contains(input, Qt::CaseSensitive) ? Acceptable : Intermediate;
}

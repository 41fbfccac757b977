/*
 * Looks a price type up in a fixed table of marked source texts and translates it at call time, so
 * a translator installed later still takes effect.
 */
#include "form/trade/PriceTypeText.h"

#include <QCoreApplication>

QString priceTypeText(int type)
{
    static const char *const texts[kNamedPriceTypeCount] = {
        QT_TRANSLATE_NOOP("PriceTypeText", "排队价"), QT_TRANSLATE_NOOP("PriceTypeText", "对手价"),
        QT_TRANSLATE_NOOP("PriceTypeText", "市价"), QT_TRANSLATE_NOOP("PriceTypeText", "最新价"),
        QT_TRANSLATE_NOOP("PriceTypeText", "超价")};
    if (type < 0 || type >= kNamedPriceTypeCount)
        return QString();
    return QCoreApplication::translate("PriceTypeText", texts[type]);
}

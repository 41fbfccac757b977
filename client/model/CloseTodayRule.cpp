/*
 * Tests an exchange code by exact, case-sensitive match; an empty code gives false.
 */
#include "model/CloseTodayRule.h"

bool CloseTodayRule::appliesTo(const QString &exchange)
{
    return exchange == QLatin1String("SHFE") || exchange == QLatin1String("INE");
}

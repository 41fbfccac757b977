#pragma once

#include <QString>

// SHFE and INE keep a position's today lots apart from its older ones: today's
// close only with the close-today offset, and a plain close takes the older
// lots alone. Every other exchange closes either kind with a plain close.
class CloseTodayRule
{
public:
    // Whether an exchange code (the instrument's or the product's) is one of those two.
    static bool appliesTo(const QString &exchange);
};

#pragma once

#include "model/OrderInputRefusal.h"

#include <QString>

#include <optional>

// A number typed into a dialog's parameter field (a count, a number of
// ticks, an amount, a ratio, seconds): taken as typed within the field's
// range, or refused naming the field. The boxes keep every key and no
// longer put their last value back, so what a box shows is what is taken.
class TypedNumberRule
{
public:
    struct Typed
    {
        double value = 0.0;
        std::optional<OrderInputRefusal> refusal;
    };
    // least and most bound the field, both included; whole fields take
    // whole numbers only.
    static Typed typedNumber(const QString &field, const QString &text, double least, double most, bool whole);
};

#pragma once

#include "model/TypedNumberRule.h"

#include <QString>

class QDoubleSpinBox;
class QSpinBox;

// The number a dialog's parameter box shows, as typed, by TypedNumberRule
// over the box's own range: whole for a box without decimals. GUI thread.
class DialogNumberBox
{
public:
    static TypedNumberRule::Typed read(const QString &field, const QSpinBox *box);
    static TypedNumberRule::Typed read(const QString &field, const QDoubleSpinBox *box);
};

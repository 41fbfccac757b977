#pragma once

#include "model/OrderInputRefusal.h"

#include <QString>

#include <optional>

// The volume rules every order path shares, so the standard entry, the
// ladder, the compact widget and the conditional-order dialogs never give
// one account two different volumes for the same entry.
class OrderVolumeRule
{
public:
    // An account's share of an entered volume: the volume times the
    // account's ratio, truncated towards zero. A product such as 100 x 0.29
    // comes out a hair below its whole number in binary (28.999...), so a
    // small allowance goes on before the truncation.
    static int ratioVolume(int volume, double ratio);

    // The volume an account is sent: its ratio share with ratio ordering on,
    // the entered volume otherwise.
    static int accountVolume(int volume, double ratio, bool ratioOrdering);

    // Whether a volume is above an instrument's maximum per order; a maximum
    // of 0 (or below) is a table entry without one, which limits nothing.
    static bool exceedsMaximum(int volume, int maxLimitOrderVolume);

    // A typed volume: the whole number read (0 when there is none, so a
    // total over it is 0) and the refusal naming the field when it is empty,
    // no whole number or not above 0. Nothing is turned into its absolute
    // value or into an earlier volume.
    struct Typed
    {
        int volume = 0;
        std::optional<OrderInputRefusal> refusal;
    };
    static Typed typedVolume(const QString &text);
    // The same for a volume field of its own name ("平仓数量", "移仓数量"),
    // refused in that name.
    static Typed typedFieldVolume(const QString &field, const QString &text);
};

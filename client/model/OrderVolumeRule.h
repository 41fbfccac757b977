#pragma once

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
};

#pragma once

#include <QColor>
#include <QString>

// Texts and colours of the quote snapshot panel. An absent price (exactly
// 1e8, or not above 0 for a plain instrument, at or above 99999999 for a
// combination) shows "-" in grey; an absent previous settlement (1e8 or 0)
// leaves every price uncoloured and gives no change, so a quote before its
// first trade or without a settlement never shows a change of about 1e8.
// Any thread.
class QuoteSnapshotFormat
{
public:
    enum class Tone
    {
        Up,
        Down,
        Flat,
        Absent
    };

    struct Value
    {
        QString text;
        Tone tone;

        bool operator==(const Value &other) const { return text == other.text && tone == other.tone; }
    };

    // Decimals outside 0..10 are taken as the nearest bound.
    static int clampDecimals(int decimals);
    static bool isAbsentPrice(float price, bool combination);
    static bool isAbsentSettlement(float preSettlement);

    static Value price(float price, float preSettlement, bool combination, int decimals);
    // lastPrice - preSettlementPrice: below one decimal the whole part
    // (towards zero), else fixed with the decimals.
    static Value change(float last, float preSettlement, bool combination, int decimals);
    // The change in percent of the settlement, two decimals; "--" for a
    // settlement too close to 0 to divide by.
    static Value changePercent(float last, float preSettlement, bool combination);

    // Depth volumes below the best level: "--" when absent.
    static QString levelVolume(int volume);
    // "--" when absent on a full fill, "-" on a pushed update.
    static QString openInterest(int openInterest, bool fullFill);
    // A combination's volume above 99999998 is absent too.
    static QString volume(int volume, bool combination);
    // Percent of the best bid in the best bid plus ask volume; -1 when either
    // side is absent or both are empty.
    static int bidShare(int bidVolume, int askVolume);

    // The text colour of a tone.
    static QColor colour(Tone tone);

private:
    static Tone toneOf(float difference);
};

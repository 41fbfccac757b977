#pragma once

#include "model/OrderInputAccount.h"
#include "model/OrderInputRefusal.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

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

    // The ratio every order path applies to an account: its own while ratio
    // ordering ("倍率" in the account table) is on, 1 while it is off. The
    // entry reads the switch once and hands this ratio on (the accounts of
    // an OrderInputModel carry it), so no later step applies the stored
    // ratio behind the trader's back.
    static double effectiveRatio(double ratio, bool ratioOrdering);

    // An entered volume split among accounts at their effective ratios:
    // those whose share is a lot or more, each with its lots, in the order
    // given; and the names of those whose share truncates to 0. Such an
    // account takes no part in the order: it is never sent 0 lots (nor a
    // conditional order of 0) and never dropped without a word; every path
    // names it to the trader (ZeroShareNotice).
    struct Shares
    {
        QList<QPair<OrderInputAccount, int>> taking;
        QStringList zeroShare;
    };
    static Shares shares(int volume, const QList<OrderInputAccount> &accounts);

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

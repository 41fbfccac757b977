#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>

#include <functional>

class NormalInputWidget;

// The trading window's order entry as a trader types into it in the client
// run: the volume and the price typed first, then a click into the other
// box and on "买开" or "条件单" of the real trading window, whose form takes
// the focus. Each refusal names the field and sends nothing; the one order
// typed off the tick goes out on the nearest tick, as the box, the buttons
// and the confirmation show it; then "对手价" is chosen, the box clicked
// into and left by the click on "买开": the order goes at the ask, and the
// box still names the price. With VK_CLIENT_RUN_SCREENSHOTS naming a folder,
// the screen with each message and the confirmations is saved there.
class ClientRunTypedEntry
{
public:
    using Inserts = std::function<QList<QJsonObject>()>;

    // The orders it sends.
    static constexpr int kOrdersSent = 2;

    // The entry shows rebar, whose limits for the day are 3712 and 4270, and
    // its fast ordering is off. Each order goes once the repeat guard's time
    // has passed since lastOrderClick, and restarts that timer.
    static void typeThenClick(NormalInputWidget *entry, const Inserts &inserts, QElapsedTimer &lastOrderClick);

    // A click where the trader sees the target, the pointer moved there
    // first: the entry hides its volume pad when the pointer moves over it.
    static bool clickAt(NormalInputWidget *entry, QWidget *target);

    // The screen, with the modal box in front painted, saved under that
    // name where screenshots are asked for.
    static void screenshot(const QString &name);

    // The volume and the price typed, each box clicked into first.
    static void typeBoth(NormalInputWidget *entry, const QString &volume, const QString &price);
    // Confirms the order a click on "买开" asks about; the confirmation's
    // text, the screen saved under that name.
    static QString confirmedBuy(NormalInputWidget *entry, const QString &shot, QElapsedTimer &lastOrderClick);

private:
    static void refusals(NormalInputWidget *entry, const Inserts &inserts);
    static void offTickOrder(NormalInputWidget *entry, const Inserts &inserts, QElapsedTimer &lastOrderClick);
    static void namedPriceOrder(NormalInputWidget *entry, const Inserts &inserts, QElapsedTimer &lastOrderClick);
};

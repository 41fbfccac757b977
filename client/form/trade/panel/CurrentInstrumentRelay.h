#pragma once

#include "model/InstrumentModel.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Hands the instrument chosen anywhere in the program to the trading
// window's order entry and every open click-price window. A burst of
// choices within 10 ms costs one lookup and one round of calls: only the
// last is applied, with the volume of the first; a continuous contract is
// handed on as its formatted id. A choice made by a widget being told is
// applied right after, with no volume. GUI thread.
class CurrentInstrumentRelay : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        std::function<std::optional<InstrumentModel>(const QString &instrumentId)> findInstrument;
        // The standard entry, while the window is shown.
        std::function<void(const QString &instrumentId, int volume)> entry;
        // Every open click-price window; may be empty.
        std::function<void(const QString &instrumentId)> clickPriceWindows;
    };

    explicit CurrentInstrumentRelay(Hooks hooks);

    // A volume below 0 leaves the entry's volume as it is.
    void setCurrentInstrument(const QString &instrumentId, int volume);
    bool applyPending() const { return m_applyPending; }

private:
    void apply(const QString &instrumentId, int volume);

    const Hooks m_hooks;
    bool m_applyPending = false;
    // The instrument most recently asked for.
    QString m_currentInstrument;
};

/*
 * Holds requests behind a single-shot timer, then looks up the latest id and passes it to the
 * hooks, going round again if a hook changed the choice.
 */
#include "form/trade/panel/CurrentInstrumentRelay.h"

#include <QTimer>

CurrentInstrumentRelay::CurrentInstrumentRelay(Hooks hooks)
    : m_hooks(std::move(hooks))
{
}

void CurrentInstrumentRelay::setCurrentInstrument(const QString &instrumentId, int volume)
{
    m_currentInstrument = instrumentId;
    if (m_applyPending)
        return;
    m_applyPending = true;
    QTimer::singleShot(10, this, [this, volume] {
        // The flag falls only after apply() returns, so a choice made inside a hook starts no
        // timer and is left to the check at the end of apply().
        apply(m_currentInstrument, volume);
        m_applyPending = false;
    });
}

void CurrentInstrumentRelay::apply(const QString &instrumentId, int volume)
{
    const std::optional<InstrumentModel> instrument = m_hooks.findInstrument(instrumentId);
    if (!instrument)
        return;
    QString id = instrumentId;
    if (instrument->category == InstrumentModel::ContinuousMain)
        id = instrument->formattedInstrumentID;
    m_hooks.entry(id, volume);
    if (m_hooks.clickPriceWindows)
        m_hooks.clickPriceWindows(id);
    // A widget told above may have asked for another instrument meanwhile.
    if (instrument->instrumentID != m_currentInstrument)
        apply(m_currentInstrument, -1);
}

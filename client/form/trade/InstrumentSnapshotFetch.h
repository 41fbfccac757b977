#pragma once

#include "model/InstrumentQuoteModel.h"

#include <QString>

#include <optional>

// The quote snapshot of one instrument over the market HTTP API: the current
// snapshot, and the backup snapshot when that fails or does not carry the
// instrument. Ids with "." go to the overseas server. Blocking: pool
// threads only, never the GUI thread.
class InstrumentSnapshotFetch
{
public:
    // Nothing when neither answer carries the instrument's quote.
    static std::optional<InstrumentQuoteModel> fetch(const QString &instrumentId, int innerSession,
                                                     int outerSession);
};

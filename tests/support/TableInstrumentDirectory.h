#pragma once

#include "util/InstrumentDirectory.h"

#include <QMap>

// An instrument directory of the entries a test puts in it; the test
// installs it and takes it out again.
class TableInstrumentDirectory : public InstrumentDirectory
{
public:
    Entry findInstrument(const QString &id) const override { return entries.value(id); }
    QMap<QString, Entry> entries;
};

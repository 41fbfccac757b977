#pragma once

#include <QMetaType>
#include <QString>

// An option row of the market views; only the instrument id is read.
class OptionInstrumentModel
{
public:
    QString instrumentID;
};

Q_DECLARE_METATYPE(OptionInstrumentModel)

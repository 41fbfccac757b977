#pragma once

#include "model/TraderDataManagerTypes.h"

#include <QObject>

// The user-interface side's copy of every account (GUI thread). Its
// enumerations and TraderData come from TraderDataManagerTypes, so that
// TraderDataManager::OrderChangeType and the others resolve by name.
class TraderDataManager : public QObject, public TraderDataManagerTypes
{
    Q_OBJECT

public:
    static TraderDataManager *instance();
    // Wires the trade engine's signals to this manager once the engine exists;
    // until then it only marks the manager as started.
    void init();
    bool isInitialised() const;

private:
    bool m_initialised = false;
};

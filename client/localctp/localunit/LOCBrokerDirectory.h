#pragma once

#include "model/BrokerModel.h"

#include <functional>

// The broker list as the trade engine sees it. The trader data (above the
// trade engine) installs its lookup at start-up; until then every lookup
// finds nothing, so no account can be started. Lookups come from the
// thread that starts units (the GUI thread).
class LOCBrokerDirectory
{
public:
    using Lookup = std::function<BrokerModel(qint64 id)>;

    // An empty lookup uninstalls.
    static void install(Lookup lookup);
    // The broker of that id from the installed lookup; an empty BrokerModel
    // (id 0) when there is none.
    static BrokerModel find(qint64 id);
};

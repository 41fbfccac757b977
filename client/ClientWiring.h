#pragma once

class ClientStartup;

// The program's own wiring of its layers, apart from main so that a test
// starts the client exactly as main does, with only the data folder and the
// servers of its own: the lookups the lower layers reach upward through, and
// the production steps of start-up. GUI thread, before any manager's thread
// runs.
class ClientWiring
{
public:
    // The types that cross threads in queued signals, the broker adapters'
    // creators, the trade engine's broker and account lookups and the chart
    // windows' compact order panel.
    static void installLayerLookups();

    // Every start-up step but the splash texts and the main window: the
    // production managers, the market-server choice and the market-data
    // manager.
    static void wireStartup(ClientStartup &startup);
};

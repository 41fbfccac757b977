#pragma once

class QObject;

// Process-wide singletons that own timers or queued slots belong to the GUI
// thread (the application object's), whichever thread created them. Routing
// rather than refusing a creation on another thread: the accessors never
// return null, and the first use from the market or an engine thread is
// legitimate; only the object's home is fixed.
class GuiThreadAffinity
{
public:
    // Moves a just-created object (no parent, still on the creating thread)
    // to the application's thread. Does nothing without an application object
    // or when the object already lives there. Call on the creating thread.
    static void adopt(QObject *object);
};

#pragma once

#include <QSettings>

#include <memory>

// Settings.ini, where the main window and every workspace keep their layout:
// in the client's data folder (the application directory when writable), in
// UTF-8 so that the workspace titles stay readable in the file. While
// anything but a regular file stands at its path (DataFolderFile), the run
// reads the default layout and keeps its changes to itself (logged once).
// GUI thread.
class LayoutSettings
{
public:
    static std::unique_ptr<QSettings> open();
};

#pragma once

#include "model/GridCondModel.h"

#include <QList>
#include <QMutex>
#include <QObject>

// Engine of the grid orders. It has no thread of its own: init() runs on the
// GUI thread and loads the stored grid orders; the list is guarded by the
// manager's mutex.
class LocalGridCondManager : public QObject
{
    Q_OBJECT

public:
    static LocalGridCondManager *instance();
    void init();

    QList<GridCondModel> gridConds() const;

private:
    mutable QMutex m_mutex;
    QList<GridCondModel> m_gridConds;
};

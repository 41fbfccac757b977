#pragma once

#include "quotedisplay/QdWidgetControl.h"

#include <memory>

namespace QuoteDisplay {

class QdTickGraph;
class QdTickList;

// A tick chart: the tick graph in a price pane and a volume pane. GUI
// thread only.
class QdTickWidgetControl : public QdWidgetControl
{
public:
    explicit QdTickWidgetControl(QWidget *parent);

    void addTicks(std::shared_ptr<QdTickList> &ticks);

private:
    std::shared_ptr<QdTickGraph> tickGraph;
};

} // namespace QuoteDisplay

/*
 * A navigation pane whose instrument and link calls do nothing.
 */
#include "form/market/NavigationPlaceholder.h"

NavigationPlaceholder::NavigationPlaceholder() = default;

void NavigationPlaceholder::showInstrument(QString, int, StackedWidgetShowType) {}

void NavigationPlaceholder::setConnect(bool) {}

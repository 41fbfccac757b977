/*
 * Keeps one process-wide factory in a function-local static: setFactory replaces it, create calls
 * it, and an empty std::function makes create return null.
 */
#include "form/market/QuoteDisplay/QdMiniOrderPanel.h"

namespace {

QdMiniOrderPanel::Factory &installedFactory()
{
    static QdMiniOrderPanel::Factory factory;
    return factory;
}

} // namespace

void QdMiniOrderPanel::setFactory(Factory factory)
{
    installedFactory() = std::move(factory);
}

QdMiniOrderPanel *QdMiniOrderPanel::create(QWidget *parent)
{
    const Factory &factory = installedFactory();
    return factory ? factory(parent) : nullptr;
}

/*
 * Empty defaults for the optional hooks, so that a graph overrides only those it needs.
 */
#include "quotedisplay/QdGraphObject.h"

namespace QuoteDisplay {

void QdGraphObject::OnDataUpdated()
{
}

void QdGraphObject::OnPaintLegend(QdLegendContext &)
{
}

void QdGraphObject::OnGetParams(QMap<QString, QString> &)
{
}

void QdGraphObject::OnSetParams(const QMap<QString, QString> &)
{
}

} // namespace QuoteDisplay

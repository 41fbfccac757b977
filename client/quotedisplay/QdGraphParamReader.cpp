#include "quotedisplay/QdGraphParamReader.h"

namespace QuoteDisplay {

void QdGraphParamReader::write(QMap<QString, QString> &params, const QString &prefix,
                               const int32_t *values, int count)
{
    for (int i = 0; i < count; ++i)
        params.insert(prefix + QString::number(i), QString::number(values[i]));
}

void QdGraphParamReader::read(const QMap<QString, QString> &params, const QString &prefix,
                              int32_t *values, int count)
{
    for (int i = 0; i < count; ++i) {
        const auto found = params.constFind(prefix + QString::number(i));
        if (found == params.constEnd() || found->isEmpty())
            continue;
        // toInt gives 0 for a text that is not a number, as stored settings
        // of older versions expect.
        values[i] = found->toInt(nullptr, 10);
    }
}

} // namespace QuoteDisplay

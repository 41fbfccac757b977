#pragma once

#include <QMap>
#include <QString>

#include <cstdint>

namespace QuoteDisplay {

// Graph parameters travel as decimal texts under keys made of a prefix and a
// zero-based index ("MA0", "MA1", ...).
class QdGraphParamReader
{
public:
    // Inserts or overwrites prefix0..prefix(count-1).
    static void write(QMap<QString, QString> &params, const QString &prefix, const int32_t *values,
                      int count);
    // A missing key or an empty text keeps the value; a text that is not a
    // decimal integer sets 0.
    static void read(const QMap<QString, QString> &params, const QString &prefix, int32_t *values,
                     int count);
};

} // namespace QuoteDisplay

#pragma once

#include <QByteArray>
#include <QObject>

namespace Tulvane {
namespace Http {

// The bytes of a request or answer body.
class HttpBody : public QObject
{
public:
    explicit HttpBody(QByteArray data = QByteArray());

    QByteArray data;
};

} // namespace Http
} // namespace Tulvane

#include "util/HttpBody.h"

#include <utility>

namespace Tulvane {
namespace Http {

HttpBody::HttpBody(QByteArray data)
    : data(std::move(data))
{
}

} // namespace Http
} // namespace Tulvane

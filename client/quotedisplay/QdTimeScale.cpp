/*
 * Creates the concrete time scale, so that callers need only the abstract interface.
 */
#include "quotedisplay/QdTimeScale.h"

#include "quotedisplay/QdTimeScaleClass.h"

namespace QuoteDisplay {

std::shared_ptr<QdTimeScale> QdTimeScale::Create()
{
    return std::make_shared<QdTimeScaleClass>();
}

} // namespace QuoteDisplay

/*
 * Builds a QdDocumentClass and hands it out through the abstract interface.
 */
#include "quotedisplay/QdDocument.h"

#include "quotedisplay/QdDocumentClass.h"

namespace QuoteDisplay {

std::shared_ptr<QdDocument> QdDocument::Create()
{
    return std::make_shared<QdDocumentClass>();
}

} // namespace QuoteDisplay

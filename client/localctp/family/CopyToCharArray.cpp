/*
 * Rejects unusable arguments, then passes the text as UTF-8 to BrokerTextCodec, which fills the
 * field.
 */
#include "localctp/family/CopyToCharArray.h"

#include "localctp/api/BrokerTextCodec.h"

int copyToCharArray(char *field, const QString &text, int size)
{
    if (field == nullptr || text.isEmpty() || size <= 0)
        return -1;
    // Must outlive the call below, whose string_view only borrows these bytes.
    const QByteArray utf8 = text.toUtf8();
    return static_cast<int>(BrokerTextCodec::copyToField(
        field, static_cast<std::size_t>(size), std::string_view(utf8.constData(), utf8.size())));
}

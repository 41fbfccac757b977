// The one reader of servers' JSON: a checking pass within a budget the first
// byte picks, and the same text read into Qt's types.
#include "FuzzInput.h"

#include "util/JsonReader.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    JsonReader::Budget budget;
    if (data[0] & 1) {
        budget.items = 64 + (data[0] >> 1);
        budget.containers = 8 + (data[0] >> 3);
        budget.objectKeys = 4 + (data[0] >> 4);
        budget.depth = 2 + (data[0] >> 5);
    }
    const QByteArray text = FuzzInput::bytes(data, size, 1);
    JsonReader::Sink checking;
    JsonReader::ofThisThread().read(text, budget, checking);
    QJsonDocument document;
    JsonReader::readDocument(text, document, budget);
    return 0;
}

// The one reader of servers' JSON: a checking pass within a budget the first
// byte picks, and the same text read into Qt's types. Beside what the
// sanitizers catch, the tree built from the pass must be the tree Qt's own
// parser builds of the text, and the reader may take no text Qt's parser
// refuses (it refuses more: repeated keys, lone surrogate escapes). A text
// holding a byte order mark after its start is not held to Qt's tree: Qt's
// parser drops one that starts a string.
#include "FuzzInput.h"

#include "util/JsonReader.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>

namespace {

// Equal as the messages read them: the same members by key, whatever order
// the objects keep them in, numbers of one value.
bool sameValue(const QJsonValue &a, const QJsonValue &b)
{
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case QJsonValue::Double:
        return a.toDouble() == b.toDouble();
    case QJsonValue::String:
        return a.toString() == b.toString();
    case QJsonValue::Bool:
        return a.toBool() == b.toBool();
    case QJsonValue::Array: {
        const QJsonArray x = a.toArray();
        const QJsonArray y = b.toArray();
        if (x.size() != y.size())
            return false;
        for (int n = 0; n < x.size(); ++n) {
            if (!sameValue(x.at(n), y.at(n)))
                return false;
        }
        return true;
    }
    case QJsonValue::Object: {
        const QJsonObject x = a.toObject();
        const QJsonObject y = b.toObject();
        if (x.size() != y.size())
            return false;
        QHash<QString, QJsonValue> members;
        for (auto member = y.begin(); member != y.end(); ++member)
            members.insert(member.key(), member.value());
        for (auto member = x.begin(); member != x.end(); ++member) {
            const auto other = members.constFind(member.key());
            if (other == members.constEnd() || !sameValue(member.value(), other.value()))
                return false;
        }
        return true;
    }
    default:
        return true;
    }
}

} // namespace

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
    const JsonReader::Result checked = JsonReader::ofThisThread().read(text, budget, checking);
    QJsonDocument document;
    const JsonReader::DocumentRead read = JsonReader::readDocument(text, document, budget);
    // The tree's pass comes to the checking pass's outcome; a root that is
    // neither an object nor an array is no document.
    const JsonReader::DocumentRead expected[] = {JsonReader::DocumentParsed, JsonReader::DocumentMalformed,
                                                 JsonReader::DocumentRepeatedKey, JsonReader::DocumentTooManyItems,
                                                 JsonReader::DocumentMalformed};
    if (read != expected[checked] && !(checked == JsonReader::Read && read == JsonReader::DocumentMalformed))
        std::abort();
    // Qt's parser drops a byte order mark that starts a string or key
    // written as it is, which the reader keeps as the character it is.
    if (read != JsonReader::DocumentParsed || text.indexOf("\xEF\xBB\xBF", 1) >= 0)
        return 0;
    QJsonParseError error;
    const QJsonDocument qt = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError
        || !sameValue(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()),
                      qt.isObject() ? QJsonValue(qt.object()) : QJsonValue(qt.array())))
        std::abort();
    return 0;
}

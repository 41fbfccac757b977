#pragma once

#include <QJsonObject>
#include <QLatin1String>

#include <cstddef>
#include <functional>

// A string member of a QJsonObject as the UTF-8 bytes Qt's JSON types keep
// it in, handed out where they lie. QJsonValue::toString() hands a string out
// only as UTF-16, a copy of twice its bytes: for the base64 text of a
// compressed payload at its cap, 64 MB of fresh memory to read 32 MB once.
// Qt's CBOR writer, over the same storage (a QJsonObject is a CBOR map since
// Qt 5.15), writes the bytes as they are to a device of ours.
class JsonStringBytes
{
public:
    // Told the length of the string in bytes, before any of them.
    using Start = std::function<void(std::size_t size)>;
    // The string's bytes, in order, perhaps in several pieces.
    using Take = std::function<void(const char *bytes, std::size_t size)>;

    // False, with nothing told, when the member is missing or no string.
    static bool read(const QJsonObject &object, QLatin1String key, const Start &start, const Take &take);
};

#include "util/JsonStringBytes.h"

#include <QCborMap>
#include <QCborStreamWriter>
#include <QCborValue>
#include <QIODevice>

#include <cstdint>

namespace {

// Takes the CBOR encoding of one text string: a head of one to nine bytes
// (major type 3 and the length), then the bytes of the string.
class TextStringDevice : public QIODevice
{
public:
    TextStringDevice(const JsonStringBytes::Start &start, const JsonStringBytes::Take &take)
        : m_start(start)
        , m_take(take)
    {
    }

    bool whole() const { return m_headRead && m_left == 0; }

protected:
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *data, qint64 size) override
    {
        qint64 at = 0;
        while (at < size && !m_headRead) {
            m_head[m_headBytes++] = static_cast<unsigned char>(data[at++]);
            if (!readHead())
                return -1;
        }
        if (at < size) {
            const std::uint64_t piece = std::uint64_t(size - at);
            if (piece > m_left)
                return -1;
            m_take(data + at, std::size_t(piece));
            m_left -= piece;
        }
        return size;
    }

private:
    // False when the head is no text string's of definite length.
    bool readHead()
    {
        const unsigned char first = m_head[0];
        if ((first >> 5) != 3)
            return false;
        const unsigned info = first & 0x1f;
        std::size_t lengthBytes = 0;
        if (info < 24)
            lengthBytes = 0;
        else if (info <= 27)
            lengthBytes = std::size_t(1) << (info - 24);
        else
            return false;
        if (m_headBytes < 1 + lengthBytes)
            return true;
        std::uint64_t length = info < 24 ? info : 0;
        for (std::size_t n = 1; n <= lengthBytes; ++n)
            length = (length << 8) | m_head[n];
        m_left = length;
        m_headRead = true;
        m_start(std::size_t(length));
        return true;
    }

    const JsonStringBytes::Start &m_start;
    const JsonStringBytes::Take &m_take;
    unsigned char m_head[9] = {};
    std::size_t m_headBytes = 0;
    bool m_headRead = false;
    std::uint64_t m_left = 0;
};

} // namespace

bool JsonStringBytes::read(const QJsonObject &object, QLatin1String key, const Start &start, const Take &take)
{
    // The map shares the object's storage; the value refers into it.
    QCborValue value = QCborMap::fromJsonObject(object).value(key);
    if (!value.isString())
        return false;
    TextStringDevice device(start, take);
    device.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    QCborStreamWriter writer(&device);
    value.toCbor(writer);
    return device.whole();
}

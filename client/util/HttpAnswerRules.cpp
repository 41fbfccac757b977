#include "util/HttpAnswerRules.h"

namespace Tulvane {
namespace Http {

namespace {

// Long enough for any length a cap allows; more digits are no length of ours.
constexpr int kMaxLengthDigits = 18;
// What of a server's text a refusal quotes.
constexpr int kQuotedBytes = 64;

QByteArray withoutLineBreak(const char *line, qint64 size)
{
    while (size > 0 && (line[size - 1] == '\n' || line[size - 1] == '\r'))
        --size;
    return QByteArray(line, int(size));
}

// "identity" is the one coding that is no coding; an empty value says the same.
bool isCoding(const QByteArray &value)
{
    return !value.isEmpty() && value.compare("identity", Qt::CaseInsensitive) != 0;
}

// Chunked framing is the one transfer coding the transport undoes: it only
// marks where the body's pieces end.
bool isTransferCoding(const QByteArray &value)
{
    for (const QByteArray &token : value.split(',')) {
        const QByteArray coding = token.trimmed();
        if (coding.compare("chunked", Qt::CaseInsensitive) != 0 && isCoding(coding))
            return true;
    }
    return false;
}

// Printable ASCII as it is, every other byte as %XX.
QString printable(const QByteArray &text)
{
    QString shown;
    for (const char c : text.left(kQuotedBytes)) {
        const uchar byte = uchar(c);
        shown += byte >= 0x20 && byte < 0x7F && byte != '%' ? QString(QLatin1Char(c))
                                                            : QStringLiteral("%%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    }
    return shown;
}

} // namespace

HttpAnswerRules::HttpAnswerRules(qint64 maxBodyBytes)
    : m_maxBodyBytes(maxBodyBytes)
{
}

HttpAnswerRules::Refusal HttpAnswerRules::refuse(Refusal refusal)
{
    if (m_refusal == Refusal::None)
        m_refusal = refusal;
    return m_refusal;
}

HttpAnswerRules::Refusal HttpAnswerRules::headerLine(const char *line, qint64 size)
{
    if (m_refusal != Refusal::None)
        return m_refusal;
    if (++m_lines > maxHeaderLines)
        return refuse(Refusal::TooManyHeaderLines);
    m_headerBytes += size;
    if (m_headerBytes > maxHeaderBytes)
        return refuse(Refusal::HeadersTooLarge);
    // Trailers after a chunked body only count.
    if (m_headersDone)
        return Refusal::None;

    const QByteArray text = withoutLineBreak(line, size);
    if (text.startsWith("HTTP/"))
        return statusLine(text);
    if (text.isEmpty()) {
        // An informational answer ("100 Continue") is followed by another.
        m_headersDone = m_status >= 200;
        return Refusal::None;
    }
    // A folded continuation or a line without a name only counts: the
    // transport reads neither as a field either.
    const int colon = text.indexOf(':');
    if (colon <= 0 || text.at(0) == ' ' || text.at(0) == '\t')
        return Refusal::None;
    const QByteArray name = text.left(colon).trimmed();
    const QByteArray value = text.mid(colon + 1).trimmed();
    m_headers.append(qMakePair(name, value));
    return field(name, value);
}

HttpAnswerRules::Refusal HttpAnswerRules::statusLine(const QByteArray &line)
{
    // Each answer of the exchange starts anew; only the last one's fields stay.
    m_headers.clear();
    m_contentLength = -1;
    const QList<QByteArray> parts = line.split(' ');
    bool ok = false;
    const int status = parts.value(1).toInt(&ok);
    m_status = ok && parts.value(1).size() == 3 ? status : 0;
    return m_status == 101 ? refuse(Refusal::SwitchedProtocols) : Refusal::None;
}

HttpAnswerRules::Refusal HttpAnswerRules::field(const QByteArray &name, const QByteArray &value)
{
    if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
        return length(value);
    const bool content = name.compare("Content-Encoding", Qt::CaseInsensitive) == 0;
    const bool transfer = name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0;
    if ((content && isCoding(value)) || (transfer && isTransferCoding(value))) {
        m_named = name + ": " + value;
        return refuse(Refusal::Encoded);
    }
    return Refusal::None;
}

HttpAnswerRules::Refusal HttpAnswerRules::length(const QByteArray &value)
{
    bool plain = !value.isEmpty() && value.size() <= kMaxLengthDigits;
    for (const char c : value)
        plain = plain && c >= '0' && c <= '9';
    const qint64 announced = plain ? value.toLongLong() : -1;
    if (!plain || (m_contentLength >= 0 && announced != m_contentLength)) {
        m_named = m_contentLength >= 0 ? QByteArray::number(m_contentLength) + ", " + value : value;
        return refuse(Refusal::LengthConflict);
    }
    m_contentLength = announced;
    return announced > m_maxBodyBytes ? refuse(Refusal::TooLarge) : Refusal::None;
}

HttpAnswerRules::Refusal HttpAnswerRules::bodyBytes(qint64 size)
{
    if (m_refusal != Refusal::None)
        return m_refusal;
    if (size > m_maxBodyBytes - m_bodyDelivered)
        return refuse(Refusal::TooLarge);
    m_bodyDelivered += size;
    return Refusal::None;
}

HttpAnswerRules::Refusal HttpAnswerRules::streamBytes(qint64 rawBodyBytes)
{
    if (m_refusal != Refusal::None)
        return m_refusal;
    // The framing may come to as much as the body itself and the allowance.
    if (rawBodyBytes - m_bodyDelivered > framingAllowanceBytes + m_bodyDelivered)
        return refuse(Refusal::FramingTooLarge);
    return Refusal::None;
}

HttpAnswerRules::Refusal HttpAnswerRules::headerLineTooLong(qint64 limitBytes)
{
    m_named = QByteArray::number(limitBytes);
    return refuse(Refusal::HeaderLineTooLong);
}

QString HttpAnswerRules::refusalText() const
{
    switch (m_refusal) {
    case Refusal::None:
        break;
    case Refusal::TooLarge:
        return QStringLiteral("超过%1字节").arg(m_maxBodyBytes);
    case Refusal::Encoded:
        return QStringLiteral("经过编码（%1），只接受未编码的数据").arg(printable(m_named));
    case Refusal::TooManyHeaderLines:
        return QStringLiteral("应答头超过%1行").arg(maxHeaderLines);
    case Refusal::HeadersTooLarge:
        return QStringLiteral("应答头超过%1字节").arg(maxHeaderBytes);
    case Refusal::HeaderLineTooLong:
        return QStringLiteral("应答头的一行超过%1字节").arg(QString::fromLatin1(m_named));
    case Refusal::LengthConflict:
        return QStringLiteral("Content-Length无效或前后不一（%1）").arg(printable(m_named));
    case Refusal::FramingTooLarge:
        return QStringLiteral("分块编码的块长度行、扩展和尾部比正文多出%1字节以上").arg(framingAllowanceBytes);
    case Refusal::SwitchedProtocols:
        return QStringLiteral("请求未要求切换协议，应答却是101 Switching Protocols");
    }
    return QString();
}

} // namespace Http
} // namespace Tulvane

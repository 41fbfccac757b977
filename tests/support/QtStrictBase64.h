#pragma once

#include <QByteArray>

// The servers' base64 as Qt's strict decoder reads it, the rule Base64Text
// took over: line ends taken out, then any other character, a misplaced "="
// or a lone last character refused (`decoded` then empty).
inline bool readByQtStrictBase64(const QByteArray &text, QByteArray &decoded)
{
    QByteArray digits = text;
    digits.replace('\r', QByteArray()).replace('\n', QByteArray());
    const QByteArray::FromBase64Result result = QByteArray::fromBase64Encoding(
        digits, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    int length = digits.size();
    while (length > 0 && digits.at(length - 1) == '=')
        --length;
    if (!result || length % 4 == 1) {
        decoded.clear();
        return false;
    }
    decoded = result.decoded;
    return true;
}

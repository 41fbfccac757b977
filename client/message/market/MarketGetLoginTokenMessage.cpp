#include "message/market/MarketGetLoginTokenMessage.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace {

// Tokens up to this length are shown without their first characters, so
// that a short one is not printed nearly whole.
constexpr int shortTokenLength = 8;
constexpr int shownTokenCharacters = 4;

constexpr int randomMinLength = 51;
constexpr int randomLengthSpread = 50;
const char randomAlphabet[] = "ABCDEF0123456789";
constexpr int randomAlphabetSize = sizeof(randomAlphabet) - 1;

} // namespace

QString MarketGetLoginTokenMessage::maskedToken(const QString &token)
{
    if (token.isEmpty())
        return QString();
    const QString shown = token.size() > shortTokenLength ? token.left(shownTokenCharacters) : QString();
    return shown + QStringLiteral("***") + QString::number(token.size());
}

QString MarketGetLoginTokenMessage::toString()
{
    return QStringLiteral("MarketGetLoginTokenMessage token:%1").arg(maskedToken(token));
}

bool MarketGetLoginTokenMessage::fromJsonImpl(const QJsonObject &answer)
{
    if (result == 0)
        token = readText(answer.value("token"));
    return true;
}

void MarketGetLoginTokenMessage::toJsonImpl(QJsonObject &request)
{
    // The random text is a request nonce: it comes from the system-seeded
    // generator rather than one seeded from the clock, which would make it
    // predictable from the "datetime" sent beside it.
    QRandomGenerator *generator = QRandomGenerator::global();
    const int length = randomMinLength + int(generator->bounded(randomLengthSpread));
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text.append(QLatin1Char(randomAlphabet[generator->bounded(randomAlphabetSize)]));
    request.insert("random", text);
    request.insert("segment", segment);
    request.insert("datetime", QDateTime::currentMSecsSinceEpoch());
}

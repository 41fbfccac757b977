#include "util/HttpTransfer.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace Tulvane {
namespace Http {

namespace {

const QByteArray kEncodingHeader = QByteArrayLiteral("Content-Encoding");

bool announcesMoreThan(const QNetworkReply *reply, qint64 maxBytes)
{
    bool ok = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    return ok && length > maxBytes;
}

// "identity" is the one coding that is no coding; an empty header says the same.
bool isEncoded(const QNetworkReply *reply)
{
    const QByteArray coding = reply->rawHeader(kEncodingHeader).trimmed();
    return !coding.isEmpty() && coding.compare("identity", Qt::CaseInsensitive) != 0;
}

} // namespace

void HttpTransfer::prepare(QNetworkRequest &request)
{
    request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
}

HttpTransfer::Refusal HttpTransfer::judge(const QNetworkReply *reply, qint64 maxBodyBytes)
{
    if (isEncoded(reply))
        return Refusal::Encoded;
    if (announcesMoreThan(reply, maxBodyBytes) || reply->bytesAvailable() > maxBodyBytes)
        return Refusal::TooLarge;
    return Refusal::None;
}

void HttpTransfer::watch(QNetworkReply *reply, qint64 maxBodyBytes, const QObject *context,
                         std::function<void(Refusal)> refused)
{
    auto reported = std::make_shared<bool>(false);
    auto check = [reply, maxBodyBytes, refused = std::move(refused), reported] {
        if (*reported)
            return;
        const Refusal refusal = judge(reply, maxBodyBytes);
        if (refusal == Refusal::None)
            return;
        *reported = true;
        refused(refusal);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, context, check);
    QObject::connect(reply, &QNetworkReply::readyRead, context, check);
    // Before any connection of the sender's to finished made after this one.
    QObject::connect(reply, &QNetworkReply::finished, context, check);
}

QString HttpTransfer::refusalText(Refusal refusal, const QNetworkReply *reply, qint64 maxBodyBytes)
{
    switch (refusal) {
    case Refusal::None:
        break;
    case Refusal::TooLarge:
        return QStringLiteral("超过%1字节").arg(maxBodyBytes);
    case Refusal::Encoded:
        // The server chose the text: only printable ASCII goes to the log.
        return QStringLiteral("经过编码（Content-Encoding: %1），只接受未编码的数据")
            .arg(QString::fromLatin1(reply->rawHeader(kEncodingHeader).left(64).toPercentEncoding(" ,;=")));
    }
    return QString();
}

} // namespace Http
} // namespace Tulvane

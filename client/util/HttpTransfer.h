#pragma once

#include <QString>

#include <functional>

class QNetworkReply;
class QNetworkRequest;
class QObject;

namespace Tulvane {
namespace Http {

// The rules of every HTTP exchange of the client and of the Updater,
// whichever class sends it.
//
// A body counts as the bytes the server sent. Qt's access manager asks for
// gzip on its own and inflates an answer marked "Content-Encoding: gzip" in
// its HTTP thread, where no cap of ours sees it: a megabyte of a server's
// gzip becomes a gigabyte before the first readyRead. A request that names
// its own Accept-Encoding turns that off, so every request asks for the body
// unencoded ("identity"), and an answer that is marked encoded all the same
// is refused as soon as its headers arrive. A body that announces or
// delivers more than its cap is refused as soon as that is known. Redirects
// are the sender's to judge.
//
// The functions run on the reply's thread.
class HttpTransfer
{
public:
    enum class Refusal {
        None,
        TooLarge,
        Encoded,
    };

    // Sets the rules on a request whose headers are otherwise complete: the
    // encoding it asks for overrides any the caller set.
    static void prepare(QNetworkRequest &request);

    // What the reply's headers and the body it holds so far break.
    static Refusal judge(const QNetworkReply *reply, qint64 maxBodyBytes);

    // Judges the reply as its headers and each piece of its body arrive, and
    // as it finishes, and calls refused once, with the first rule broken;
    // the connections end with context. Made before the sender connects to
    // the reply's finished, it has judged the reply before that runs.
    static void watch(QNetworkReply *reply, qint64 maxBodyBytes, const QObject *context,
                      std::function<void(Refusal)> refused);

    // Why a reply was refused, for a log line.
    static QString refusalText(Refusal refusal, const QNetworkReply *reply, qint64 maxBodyBytes);
};

} // namespace Http
} // namespace Tulvane

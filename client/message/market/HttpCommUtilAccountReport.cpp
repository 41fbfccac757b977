// The account analysis-report query of HttpCommUtil.
#include "message/market/HttpCommUtil.h"

#include "util/DataDirectory.h"
#include "util/DataFolderFile.h"
#include "util/JsonReader.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSettings>
#include <QUrlQuery>
#include <QVariant>

#include <easylogging++.h>

namespace {

const char *const defaultReportBase = "https://127.0.0.1:10443";

struct ReportSource
{
    QMutex mutex;
    QString configFile;
};

ReportSource &reportSource()
{
    static ReportSource source;
    return source;
}

QString reportBase()
{
    QString configFile;
    {
        ReportSource &source = reportSource();
        QMutexLocker lock(&source.mutex);
        configFile = source.configFile;
    }
    if (configFile.isEmpty())
        configFile = DataDirectory::filePath(QStringLiteral("DefaultConfig.ini"));
    QSettings settings(DataFolderFile::pathToOpen(configFile), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    return settings
        .value(QStringLiteral("Service/AccountReportUrl"), QLatin1String(defaultReportBase))
        .toString()
        .trimmed();
}

} // namespace

void HttpCommUtil::setAccountReportConfigFile(const QString &configFile)
{
    ReportSource &source = reportSource();
    QMutexLocker lock(&source.mutex);
    source.configFile = configFile;
}

QString HttpCommUtil::getAccountReportUrl(const QString &account)
{
    // The account goes in as a query value, encoded, so that "&", "#" or "+"
    // in it cannot change the query the service sees.
    QUrl url(reportBase()
             + QCoreApplication::translate("HttpCommUtil", "/index.php?ctl=peizi&act=apitoken"));
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("account"),
                       QString::fromLatin1(QUrl::toPercentEncoding(account)));
    url.setQuery(query);
    if (!url.isValid()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        LOG(ERROR) << QStringLiteral("账户分析报告服务地址配置无效");
        return QString();
    }

    // A refused or failed exchange is logged by the client, with its reason.
    const Reply reply = send(QStringLiteral("GET"), url, maxAccountReportAnswerBytes, Repeatable);
    if (reply.status != 200 || reply.body.isEmpty())
        return QString();
    QJsonDocument document;
    const JsonReader::DocumentRead read = JsonReader::readDocument(reply.body, document);
    if (read == JsonReader::DocumentRepeatedKey)
        LOG(ERROR) << QStringLiteral("账户分析报告服务返回的数据含有重复的键，已拒绝");
    if (read != JsonReader::DocumentParsed || !document.isObject())
        return QString();
    const QJsonObject answer = document.object();
    if (answer.value(QLatin1String("status")).toVariant().toInt() != 1)
        return QString();
    const QString pcurl = answer.value(QLatin1String("pcurl")).toString();
    const QString scheme = QUrl(pcurl).scheme().toLower();
    if (!pcurl.isEmpty() && scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        // The address is handed to the desktop's browser; nothing but a web
        // page may open from it. It may carry a token, so it is not logged.
        LOG(ERROR) << QStringLiteral("账户分析报告地址不是网页地址，已拒绝（%1）").arg(scheme);
        return QString();
    }
    return pcurl;
}

/*
 * Runs a separate sqlite3 process for each call and records a failure without throwing, so the
 * calling test goes on with whatever text is returned.
 */
#include "SqliteTool.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace SqliteTool {

QString output(const QString &databasePath, const QString &sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {QStringLiteral("-cmd"), QStringLiteral(".timeout 10000"), databasePath, sql});
    // Also false when the program could not be started. The 60 seconds lie well above the 10
    // second lock wait, which leaves sqlite3 time to report a lock itself.
    if (!process.waitForFinished(60000)) {
        ADD_FAILURE() << "sqlite3 did not finish: " << sql.toStdString();
        process.kill();
        process.waitForFinished();
        return QStringLiteral("sqlite3 did not finish");
    }
    const QByteArray errors = process.readAllStandardError();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !errors.isEmpty())
        ADD_FAILURE() << "sqlite3 refused " << sql.toStdString() << ": " << errors.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace SqliteTool

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct ProbeRun
{
    int exitCode = -1;
    QString output;
};

// One case of the probe program, built beside this one.
ProbeRun runProbe(const QString &name)
{
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/sanitizer_reports_probe"),
                {QStringLiteral("--gtest_filter=SanitizerReportsProbe.") + name});
    if (!probe.waitForFinished(120000) || probe.exitStatus() != QProcess::NormalExit)
        return {};
    return {probe.exitCode(), QString::fromLocal8Bit(probe.readAll())};
}

// A case that skips after a sanitizer report ends the program with a
// failure before GoogleTest prints the skip, which CTest would count as a
// skip whatever the exit code; one that only skips is a skip.
TEST(SanitizerReportsTest, ASkipAfterAReportFailsTheProgram)
{
    struct Case
    {
        const char *probe;
        bool fails;
    };
    const Case cases[] = {{"SkipsAfterAReport", true}, {"Skips", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.probe);
        const ProbeRun run = runProbe(QLatin1String(c.probe));
        const QString failure = QStringLiteral("SanitizerReportsProbe.%1 skipped after 1 sanitizer report(s): the case fails")
                                    .arg(QLatin1String(c.probe));
        EXPECT_EQ(run.exitCode != 0, c.fails) << run.output.toStdString();
        EXPECT_EQ(run.output.contains(QLatin1String("[  SKIPPED ]")), !c.fails) << run.output.toStdString();
        EXPECT_EQ(run.output.contains(failure), c.fails) << run.output.toStdString();
    }
}

#if defined(__SANITIZE_ADDRESS__)
// What a skipped case leaked is found at its end, before the skip is
// printed, not only by the check at the program's exit (LeakSanitizer, in a
// -DVK_SANITIZE=address build).
TEST(SanitizerReportsTest, ASkipAfterALeakFailsTheProgram)
{
    const ProbeRun run = runProbe(QStringLiteral("SkipsAfterALeak"));
    EXPECT_NE(run.exitCode, 0) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QLatin1String("[  SKIPPED ]"))) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String("SanitizerReportsProbe.SkipsAfterALeak skipped after")))
        << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QLatin1String("LeakSanitizer"))) << run.output.toStdString();
}
#endif

} // namespace

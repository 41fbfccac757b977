/*
 * Lets child processes die by real signals and examines what CrashHandler leaves behind: the line
 * on standard error, the dump file and the signal that ended the child. The parent maps an empty
 * file, forks, and the child sets its time zone and folder, installs the handler and triggers one
 * fault. The parent collects the output through a pipe and then the exit status. File name
 * formatting is tested apart from this, without a fork, and its helper also yields the names
 * expected of the dumps.
 */
#include "platform/CrashHandler.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::time_t realtimeSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

std::string dumpFileName(std::time_t utc, long offset)
{
    // The buffer has exactly the size the handler declares, so the formatter must fit the name and
    // its terminating zero into it; the conversion to std::string reads up to that zero.
    char name[CrashHandler::fileNameSize];
    CrashHandler::formatDumpFileName(name, utc, offset);
    return name;
}

TEST(CrashHandlerTest, FormatsTheLocalTimeIntoTheFileName)
{
    struct Case
    {
        std::time_t utc;
        // Seconds to add to UTC, positive to the east.
        long offset;
        const char *name;
    };
    // The rows sit on calendar edges. 1709251199 is 23:59:59 UTC on 29 February 2024, and eight
    // hours more give 07:59:59 on 1 March; 1735696800 is 02:00 UTC on 1 January 2025, and five
    // hours less fall back into 2024.
    const Case cases[] = {
        {0, 0, "Dump_1970_01_01_00_00_00.dmp"},
        {1709251199, 8 * 3600, "Dump_2024_03_01_07_59_59.dmp"},
        {1735696800, -5 * 3600, "Dump_2024_12_31_21_00_00.dmp"},
        {951868799, 0, "Dump_2000_02_29_23_59_59.dmp"},
        {4102444800, 0, "Dump_2100_01_01_00_00_00.dmp"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dumpFileName(c.utc, c.offset), c.name) << c.utc;

    // Against the C library over forty years of irregular steps.
    for (std::time_t t = 0; t < 1262304000 + 86400 * 365 * 10; t += 86400 * 13 + 3607) {
        // The last offset is nine and a half hours west. At t = 0 it gives -34200, which is
        // 14:30:00 on 31 December 1969, so the formatter must round days down for negative times
        // too.
        for (const long offset : {0L, 8 * 3600L, -(9 * 3600L + 1800)}) {
            const std::time_t shifted = t + offset;
            std::tm tm{};
            // The offset is already added, so the UTC conversion is used; localtime_r would bring
            // in the zone of the machine running the test.
            gmtime_r(&shifted, &tm);
            char expected[64];
            std::strftime(expected, sizeof expected, "Dump_%Y_%m_%d_%H_%M_%S.dmp", &tm);
            ASSERT_EQ(dumpFileName(t, offset), expected) << t << " " << offset;
        }
    }
}

// Ways to die, each raising one of the handled signals.
char *truncatedMapping = nullptr;

// The address lies in the lowest page, which is normally unmapped, and volatile keeps the store
// from being dropped. expectedAddress() repeats the value 0x1234, so change both together.
void writeToLowAddress()
{
    *reinterpret_cast<volatile int *>(std::uintptr_t(0x1234)) = 1;
}

// The hardware must see the division, not the undefined-behaviour sanitizer.
__attribute__((no_sanitize_undefined)) void divideByZero()
{
    // Volatile operands keep the compiler from working out the division itself. The test counts on
    // a processor that traps integer division by zero, as x86 does.
    volatile int dividend = 7;
    volatile int zero = 0;
    volatile int quotient = dividend / zero;
    (void)quotient;
}

void executeTrap()
{
    __builtin_trap();
}

void readBeyondTheFile()
{
    (void)*reinterpret_cast<volatile char *>(truncatedMapping);
}

void callAbort()
{
    std::abort();
}

struct Fault
{
    const char *name;
    void (*trigger)();
    int signal;
    const char *signalName;
    // False where the test cannot predict the address; the printed line may then hold whatever
    // hexadecimal number it likes, and the dump's address line is not checked.
    bool knownAddress;
};

const Fault faults[] = {
    {"segv", writeToLowAddress, SIGSEGV, "SIGSEGV", true},
    {"bus", readBeyondTheFile, SIGBUS, "SIGBUS", true},
    {"ill", executeTrap, SIGILL, "SIGILL", false},
    {"fpe", divideByZero, SIGFPE, "SIGFPE", false},
    // A signal sent by the process itself carries no address.
    {"abort", callAbort, SIGABRT, "SIGABRT", false},
};

// GoogleTest finds this by argument-dependent lookup and prints the name; otherwise it would show
// a parameter as raw bytes.
void PrintTo(const Fault &fault, std::ostream *out)
{
    *out << fault.name;
}

struct ChildEnd
{
    // The raw status from waitpid. If the pipe cannot be made it stays 0, which reads as a normal
    // exit, so the callers' WIFSIGNALED check fails.
    int status = 0;
    QByteArray standardError;
};

// Forks a child that works in dir (removing dir first when asked), installs the
// handler in the time zone UTC+8, and dies by the fault.
ChildEnd runFaultingChild(const Fault &fault, const QString &dir, bool removeDir)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const QByteArray dirPath = QFile::encodeName(dir);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        // No core file: the test wants the handler's dump only.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // POSIX counts zone offsets westwards, so "CST-8" means eight hours east of UTC. This and
        // the folder are set before install(), so they hold whenever the handler looks at them.
        setenv("TZ", "CST-8", 1);
        tzset();
        // The exit codes tell the failures apart in the parent's message: 90 for the folder, 91
        // for the installation, 92 for a fault that did not kill the child.
        if (chdir(dirPath.constData()) != 0 || (removeDir && rmdir(dirPath.constData()) != 0))
            _exit(90);
        if (!CrashHandler::install())
            _exit(91);
        fault.trigger();
        _exit(92);
    }
    // The parent must give up its own write end, or the read loop below would never see the end of
    // the pipe.
    close(pipeFds[1]);
    ChildEnd end;
    char buffer[4096];
    ssize_t count;
    // Reads to the end before waiting. In the other order a child that filled the pipe would block
    // on its write while the parent waited for it to die.
    while ((count = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        end.standardError.append(buffer, int(count));
    close(pipeFds[0]);
    waitpid(pid, &end.status, 0);
    return end;
}

class CrashHandlerChildTest : public ::testing::TestWithParam<Fault>
{
protected:
    void SetUp() override
    {
        // A shared mapping of an empty file: reading it raises SIGBUS.
        mappedFile = QDir(dir.path()).filePath("../mapped-" + QString::number(getpid()));
        const int fd = open(QFile::encodeName(mappedFile).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        void *map = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
        // The mapping outlives the descriptor.
        close(fd);
        ASSERT_NE(map, MAP_FAILED);
        // Set before the fork, so the child inherits the mapping at the same address and the
        // parent knows what its SIGBUS should report.
        truncatedMapping = static_cast<char *>(map);
    }

    void TearDown() override
    {
        munmap(truncatedMapping, 4096);
        QFile::remove(mappedFile);
    }

    std::uintptr_t expectedAddress() const
    {
        return GetParam().signal == SIGSEGV ? 0x1234 : reinterpret_cast<std::uintptr_t>(truncatedMapping);
    }

    QTemporaryDir dir;
    // Lies beside dir, not in it, because the tests count the files in dir. The process id keeps
    // parallel runs apart.
    QString mappedFile;
};

TEST_P(CrashHandlerChildTest, WritesTheDumpPrintsTheLineAndDiesByTheSignal)
{
    const Fault &fault = GetParam();
    // The handler reads CLOCK_REALTIME; std::time may read a coarser clock
    // that lags it across a second boundary, so the window is read the same way.
    const std::time_t before = realtimeSeconds();
    const ChildEnd end = runFaultingChild(fault, dir.path(), false);
    const std::time_t after = realtimeSeconds();

    ASSERT_TRUE(WIFSIGNALED(end.status)) << "exit status " << WEXITSTATUS(end.status);
    EXPECT_EQ(WTERMSIG(end.status), fault.signal);

    // The printed line carries the low 32 bits only, without leading zeros: 0x7f12abcd3000 would
    // appear as abcd3000.
    const QString address = QString::number(qulonglong(expectedAddress() & 0xffffffffu), 16);
    const QString line = QString::fromUtf8(end.standardError);
    // The signal is printed in hexadecimal, so SIGSEGV, 11 on Linux, gives "ErrorCodeb".
    const QRegularExpression linePattern(
            QStringLiteral("^ErrorCode%1  ErrorAddr：(%2)  ErrorFlag:[0-9a-f]+ ErrorPara:[0-9a-f]+\n$")
                    .arg(QString::number(fault.signal, 16),
                         fault.knownAddress ? address : QStringLiteral("[0-9a-f]+")));
    EXPECT_TRUE(linePattern.match(line).hasMatch()) << line.toStdString();

    const QStringList dumps = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(dumps.size(), 1) << dumps.join(' ').toStdString();
    // The name has a resolution of one second and the crash fell somewhere between the two clock
    // readings, so each second of that window is tried.
    bool namedByCrashTime = false;
    for (std::time_t t = before; t <= after; ++t)
        namedByCrashTime = namedByCrashTime || dumps[0].toStdString() == dumpFileName(t, 8 * 3600);
    EXPECT_TRUE(namedByCrashTime) << dumps[0].toStdString();

    QFile dump(QDir(dir.path()).filePath(dumps[0]));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(dump.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Signal: %1 (%2)\n").arg(fault.signal).arg(fault.signalName)))
            << text.toStdString();
    if (fault.knownAddress) {
        // The dump has the whole address padded to 16 digits, such as 0x0000000000001234.
        EXPECT_TRUE(text.contains(QStringLiteral("Address: 0x%1\n")
                                          .arg(qulonglong(expectedAddress()), 16, 16, QLatin1Char('0'))))
                << text.toStdString();
    }
    EXPECT_TRUE(text.contains(QRegularExpression("\nThread: [1-9][0-9]*\n")));
    EXPECT_TRUE(text.contains(line));
    EXPECT_TRUE(text.contains(QRegularExpression("Backtrace:\n.+\n")));
}

TEST_P(CrashHandlerChildTest, WithoutAWritableDirectoryOnlyPrintsTheLine)
{
    const Fault &fault = GetParam();
    const QString gone = QDir(dir.path()).filePath("gone");
    ASSERT_TRUE(QDir().mkpath(gone));
    // The child removes the folder it stands in, so a file cannot be created there by a relative
    // name.
    const ChildEnd end = runFaultingChild(fault, gone, true);

    ASSERT_TRUE(WIFSIGNALED(end.status)) << "exit status " << WEXITSTATUS(end.status);
    EXPECT_EQ(WTERMSIG(end.status), fault.signal);
    EXPECT_TRUE(end.standardError.startsWith("ErrorCode" + QByteArray::number(fault.signal, 16)));
    EXPECT_FALSE(QDir(gone).exists());
    // The dump must not land in the parent folder instead.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// The fault's name becomes the test's suffix, so it must be unique and hold only characters
// GoogleTest allows in names.
INSTANTIATE_TEST_SUITE_P(Signals, CrashHandlerChildTest, ::testing::ValuesIn(faults),
                         [](const ::testing::TestParamInfo<Fault> &info) { return info.param.name; });

} // namespace

/*
 * Checks how a version is found by its marker, both in raw bytes and in files on disk. marker()
 * builds the byte strings for both tests: the first hands them straight to FileVersion::find, the
 * second writes them into a temporary directory for FileVersion::read. An empty expected text
 * means that no version may be found.
 */
#include "platform/FileVersion.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The marker prefix is put together here so that this test's own image does
// not carry a second, different marker.
QByteArray marker(const QByteArray &version)
{
    return QByteArray("VKFILE") + "VERSION:" + version;
}

TEST(FileVersionTest, FindsTheFirstValidMarker)
{
    struct Case
    {
        const char *name;
        QByteArray image;
        const char *expected;
    };
    // A part may be 65535 but not 65536. In the third case a bare prefix ends at a zero byte, so
    // the search has to go on to the next prefix to reach 1.0.0.1.
    const Case cases[] = {
        {"marker ended by a zero byte", "head" + marker("2.3.4.5") + QByteArray(1, '\0') + "tail", "2.3.4.5"},
        {"marker at the end", "head" + marker("10.0.65535.0"), "10.0.65535.0"},
        {"search text before the marker", marker("") + QByteArray(1, '\0') + marker("1.0.0.1"), "1.0.0.1"},
        {"three parts", marker("1.2.3") + QByteArray(1, '\0'), ""},
        {"part above 16 bits", marker("1.2.3.65536") + QByteArray(1, '\0'), ""},
        {"trailing text", marker("1.2.3.4x"), ""},
        {"empty part", marker("1..3.4"), ""},
        {"no marker", "just some bytes 1.2.3.4", ""},
        {"empty", QByteArray(), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileVersion::find(c.image), QString(c.expected)) << c.name;
}

TEST(FileVersionTest, ReadsTheVersionOfBuiltAndOtherFiles)
{
    const QString current = FileVersion::current();
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$").match(current).hasMatch())
        << current.toStdString();
    EXPECT_EQ(FileVersion::read(QCoreApplication::applicationFilePath()), current);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        const char *name;
        QByteArray content;
        const char *expected;
    };
    // The literal is split after \x7f because E is a hex digit and would otherwise be read as part
    // of the escape.
    const Case cases[] = {
        {"with.bin", "\x7f" "ELF" + marker("3.1.4.1") + QByteArray(1, '\0'), "3.1.4.1"},
        {"without.bin", "no version information", ""},
        {"empty.bin", QByteArray(), ""},
    };
    for (const Case &c : cases) {
        QFile file(dir.path() + '/' + c.name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        // Closing flushes the buffered bytes, so read() finds the whole content when it opens the
        // file itself.
        file.close();
        EXPECT_EQ(FileVersion::read(file.fileName()), QString(c.expected)) << c.name;
    }
    // A missing file and a directory both give an empty version.
    EXPECT_TRUE(FileVersion::read(dir.path() + "/missing.exe").isEmpty());
    EXPECT_TRUE(FileVersion::read(dir.path()).isEmpty());
}

} // namespace

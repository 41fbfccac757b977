/*
 * Checks IniValueText against Qt itself: the same raw INI bytes go to both readers, and the two
 * results must agree. For values, some texts come from Qt's own writer, run over a list of
 * variants, and the rest are spelled out by hand. The fixture wraps each one in a small settings
 * text for Qt, while IniValueText gets the bare bytes. Keys go two ways: from a known key through
 * Qt's writer and back, and from raw key text that Qt reads for comparison.
 */
#include "util/IniValueText.h"

#include "support/DescribedVariant.h"
#include "support/QtIniFormat.h"

#include <QDate>
#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// Values of every type a setting may have, and texts that need each of the
// writer's rules: quotes, escapes, "\x" escapes and the digits after them,
// '@', lists, the geometry forms and the types Qt writes through
// QDataStream.
QVariantList values()
{
    // A hex escape in a C++ literal takes every hex digit that follows, so "\x01" "abc" is split
    // to stay four characters; "\x02g" needs no split, as g is no hex digit.
    return {
        QStringLiteral("plain"), QString(), QStringLiteral(" lead"), QStringLiteral("trail "), QStringLiteral(" "),
        QStringLiteral("a;b"), QStringLiteral("a,b"), QStringLiteral("a=b"), QStringLiteral("a, b"),
        QStringLiteral("q\"x"), QStringLiteral("\"quoted\""), QStringLiteral("b\\s"), QStringLiteral("nl\nx"),
        QStringLiteral("cr\rx"), QStringLiteral("tab\tx"), QStringLiteral("\a\b\f\v"), QStringLiteral("@at"),
        QStringLiteral("@@"), QStringLiteral("@Invalid()"), QStringLiteral("@ByteArray(x)"),
        QStringLiteral("中文密码"), QStringLiteral("é"), QStringLiteral("\x7f"),
        QString(QChar(0)) + QStringLiteral("z"), QString(QChar(0)) + QStringLiteral("1"),
        QStringLiteral("\x01" "abc"), QStringLiteral("\x1f" "F9g"), QStringLiteral("\x02g"), QStringLiteral("[x]"),
        QStringLiteral("%41"), QStringLiteral("a#b"), QStringLiteral("880001;202612"),
        QStringLiteral("aes2:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"),
        QStringLiteral("aes2:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="), 0, 1, -5,
        std::numeric_limits<qlonglong>::min(), std::numeric_limits<qulonglong>::max(), 4000000000u, true, false,
        1.5, QByteArray("\x01\xff" "ab\x7f", 5), QByteArray(), QVariant(), QStringList(),
        QStringList{QStringLiteral("a")}, QStringList{QStringLiteral("a"), QStringLiteral("b c"),
                                                      QStringLiteral(" d "), QStringLiteral("e,f")},
        QStringList{QStringLiteral("@x"), QStringLiteral("y")}, QStringList{QString(), QString()},
        QVariantList{1, QStringLiteral("a")}, QVariantList{QByteArray("\x80")}, QDate(2026, 1, 2),
        QRect(1, -2, 30, 40), QSize(-1, 5), QPoint(7, -8), QStringLiteral("@Rect(1 2 3 4)"),
        QDateTime(QDate(2026, 3, 4), QTime(9, 30, 15, 250), Qt::OffsetFromUTC, 8 * 3600),
        QDateTime(QDate(2026, 3, 4), QTime(1, 2, 3), Qt::UTC), QDateTime(QDate(2026, 3, 4), QTime(1, 2, 3)),
        QVariantList{QRect(0, 0, 1, 1), QSize(2, 3)},
    };
}

class IniValueTextTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running without a directory.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // The text must hold no raw line break, which would end the value early. Keys under [General]
    // carry no section prefix, so the lookup is for plain "k".
    QVariant readByQt(const QByteArray &valueText)
    {
        return qt.read("[General]\nk=" + valueText + "\n").value(QStringLiteral("k"));
    }

    // Declared before qt, whose initializer takes this directory's path; members are built in this
    // order.
    QTemporaryDir dir;
    QtIniFormat qt{dir.path()};
};

// What Qt wrote, and texts written by hand, read as Qt reads them: escapes
// of every kind (an unknown one dropped, digits taken as far as they go),
// quotes anywhere in a value, spaces cut only outside quotes and escapes,
// commas that make a list, and bytes of no UTF-8 character.
TEST_F(IniValueTextTest, ReadsWhatQtReads)
{
    QList<QByteArray> texts;
    for (const QVariant &value : values())
        texts << qt.writtenValue(value);
    // Each doubled backslash is one in the text: the first entry is the eight characters \x41\x4a,
    // which read as "AJ".
    texts << "\\x41\\x4a" << "\\101\\1012" << "\\q" << "a\\" << "\\x" << "\\x1g" << "\\x10000041" << "a\\ "
          << "\\0" << "\\?\\'" << "\"a\" b" << "\"a\" b " << "a \"b\" c" << "  a  " << "\"  a  \"" << "a , b" << "a," << ","
          << "\"a,b\", c" << " \"x\" , \"y\" " << "a\\t " << "a\\x20 " << "@ByteArray(\\xff)" << "@@x" << "@x"
          << "@x, y" << "@@x, y" << "@String(a)" << "@Invalid()" << "@Invalid(), a" << "a\\\"b" << "\xff\xfe"
          << "\xe4\xb8" << "a\tb\t" << "\"\"" << "@Rect(1 2 3)" << "@Rect(1 2 3 4 5)" << "@Rect(1  2 3)"
          << "@Rect(a b c d)" << "@Size(1)2)" << "@Point(1 2" << "@Point()" << "@Size(3 4)x" << "@DateTime(\\0)"
          << "@DateTime(" << "@Rect(1 2 3 4), @Size(5 6)";
    for (const QByteArray &text : texts) {
        // Percent-encoded because some texts hold control bytes or broken UTF-8: \xff\xfe shows as
        // %FF%FE.
        SCOPED_TRACE(text.toPercentEncoding().constData());
        // The reference is Qt's reading, not the variant first written: a number such as 1 comes
        // back from an INI file as a string.
        const QVariant expected = readByQt(text);
        const QVariant read = IniValueText::read(text);
        // Checked apart from the value, since comparing variants may convert between types and
        // call unlike ones equal.
        EXPECT_EQ(read.userType(), expected.userType());
        EXPECT_EQ(read, expected) << describedVariant(read) << " where Qt reads " << describedVariant(expected);
    }
}

TEST_F(IniValueTextTest, KeysReadAsQtReadsThem)
{
    const QStringList keys = {QStringLiteral("plain"), QStringLiteral("login_password_1"),
                              QStringLiteral("Key With Space"), QStringLiteral("a/b"), QStringLiteral("%41"),
                              QStringLiteral("中"), QStringLiteral("ü"), QStringLiteral("a.b-c_d"),
                              QStringLiteral("x=y;z")};
    for (const QString &key : keys) {
        SCOPED_TRACE(key.toStdString());
        // Within a section, so that Qt keeps a '/' in the key.
        const QByteArray text = qt.written({{QStringLiteral("s/") + key, 1}});
        // The cut below relies on this frame: 4 bytes of "[s]\n" before the key and 3 of "=1\n"
        // after it. For "plain" the text is 12 bytes, so mid(4, 5) is the key.
        ASSERT_TRUE(text.startsWith("[s]\n") && text.endsWith("=1\n")) << text.constData();
        EXPECT_EQ(IniValueText::readKey(text.mid(4, text.size() - 7)), key);
    }
    // Mostly escapes cut short or with digits that are not hex, and a lone byte that is not UTF-8;
    // no expected key is written down, Qt's answer is used.
    for (const QByteArray &text : {QByteArray("%4"), QByteArray("%zz1"), QByteArray("%U4E2D"), QByteArray("%U4E"),
                                   QByteArray("a\\b"), QByteArray("%"), QByteArray("\xe9")}) {
        SCOPED_TRACE(text.toPercentEncoding().constData());
        const QVariantMap read = qt.read("[s]\n" + text + "=1\n");
        // firstKey() needs a map that is not empty.
        ASSERT_EQ(read.size(), 1);
        // Qt puts the section before the key, while readKey sees the key text alone, so "s/" is
        // added to its result.
        EXPECT_EQ(QStringLiteral("s/") + IniValueText::readKey(text), read.firstKey());
    }
}

} // namespace

/*
 * Checks that textcodec::decode reads valid UTF-8 as UTF-8, and reads each byte of an invalid
 * sequence on its own as a Windows-1252 character. It also checks that encode writes UTF-8.
 * decode_data supplies the byte and text pairs that decode compares, and encodeIsUtf8 checks a
 * round trip through both functions.
 */
#include "testmain.h"

#include "data/textcodec.h"

#include <QTest>

class TextCodecTest : public QObject {
    Q_OBJECT
private slots:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("Cell 1: 25 C") << QStringLiteral("Cell 1: 25 C");
        QTest::newRow("utf-8 two, three and four bytes")
            << QByteArray("\xC2\xB5" "A \xE2\x80\x94 \xF0\x9F\x94\x8B")
            << QString::fromUtf8("\xC2\xB5" "A \xE2\x80\x94 \xF0\x9F\x94\x8B");
        QTest::newRow("latin-1 bytes of an old file")
            << QByteArray("25 \xB0" "C, 5 \xB5" "A, K\xFChlung")
            << QString::fromLatin1("25 \xB0" "C, 5 \xB5" "A, K\xFChlung");
        // Decoding goes sequence by sequence. The valid two-byte sequence becomes one character,
        // while the lone byte after it falls back to its single-byte character, so one file may
        // mix both.
        QTest::newRow("utf-8 and latin-1 mixed")
            << QByteArray("\xC3\xA4 \xE4") << QString::fromLatin1("\xE4 \xE4");
        // Bytes that are not UTF-8 are Windows-1252, where 0x80 is the euro sign.
        QTest::newRow("sequence cut at the end") << QByteArray("a\xE2\x80") << QStringLiteral(u"a\u00E2\u20AC");
        // Overlong forms, encoded surrogates and values above U+10FFFF are refused as UTF-8 even
        // though their lead bytes look right, so each of their bytes is read alone.
        QTest::newRow("overlong form") << QByteArray("\xC0\xAF") << QString::fromLatin1("\xC0\xAF");
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << QStringLiteral(u"\u00ED\u00A0\u20AC");
        QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80")
                                        << QStringLiteral(u"\u00F4\u0090\u20AC\u20AC");
        // An old file from the Western code page: 0x80-0x9F are not C1 controls there.
        QTest::newRow("windows-1252 punctuation and euro")
            << QByteArray("\x80 5, 10\x96" "20 \x93ok\x94 it\x92s \x85 \x8A\x9A\x9F")
            << QStringLiteral(u"\u20AC 5, 10\u201320 \u201Cok\u201D it\u2019s \u2026 \u0160\u0161\u0178");
        // The five bytes that Windows-1252 leaves undefined keep their own value as a code point,
        // so they are neither dropped nor replaced.
        QTest::newRow("the five undefined bytes stay visible")
            << QByteArray("\x81\x8D\x8F\x90\x9D") << QStringLiteral(u"\u0081\u008D\u008F\u0090\u009D");
        // A lead byte followed by an ASCII byte is not a sequence: both bytes are read singly, and
        // the A is kept.
        QTest::newRow("lead byte without continuation") << QByteArray("\xC3" "A") << QString::fromLatin1("\xC3" "A");
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(textcodec::decode(bytes), text);
    }

    void encodeIsUtf8()
    {
        const QString text = QString::fromUtf8("25 \xC2\xB0" "C \xF0\x9F\x94\x8B");
        // The round trip includes a four-byte character, so decode must also take back what encode
        // makes.
        QCOMPARE(textcodec::encode(text), text.toUtf8());
        QCOMPARE(textcodec::decode(textcodec::encode(text)), text);
    }
};

STEPVANE_TEST(TextCodecTest)
#include "textcodec_test.moc"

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
        QTest::newRow("utf-8 and latin-1 mixed")
            << QByteArray("\xC3\xA4 \xE4") << QString::fromLatin1("\xE4 \xE4");
        QTest::newRow("sequence cut at the end") << QByteArray("a\xE2\x80") << QString::fromLatin1("a\xE2\x80");
        QTest::newRow("overlong form") << QByteArray("\xC0\xAF") << QString::fromLatin1("\xC0\xAF");
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << QString::fromLatin1("\xED\xA0\x80");
        QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QString::fromLatin1("\xF4\x90\x80\x80");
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
        QCOMPARE(textcodec::encode(text), text.toUtf8());
        QCOMPARE(textcodec::decode(textcodec::encode(text)), text);
    }
};

STEPVANE_TEST(TextCodecTest)
#include "textcodec_test.moc"

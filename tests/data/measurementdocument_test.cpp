#include "testmain.h"

#include "data/measurementdocument.h"

#include <QTest>

// The document's own rules: its saved state decides what closing does to
// the journal, and a document whose journal is another program's never
// touches it.
class MeasurementDocumentTest : public QObject {
    Q_OBJECT
private slots:
    void closingFollowsTheSavedState_data()
    {
        QTest::addColumn<bool>("journalled");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("action");
        QTest::newRow("saved: nothing left") << true << true << int(JournalAction::Remove);
        QTest::newRow("unsaved: kept for the next start") << true << false << int(JournalAction::Close);
        QTest::newRow("read-only, unsaved") << false << false << int(JournalAction::None);
        QTest::newRow("read-only, saved") << false << true << int(JournalAction::None);
    }
    void closingFollowsTheSavedState()
    {
        QFETCH(bool, journalled);
        QFETCH(bool, saved);
        QFETCH(int, action);
        MeasurementDocument document(journalled);
        QVERIFY(document.saved()); // nothing to lose at the start
        QCOMPARE(int(document.journalEvent(JournalEvent::RunStarted, true)),
                 int(journalled ? JournalAction::Start : JournalAction::None));
        document.setSaved(saved);
        QCOMPARE(int(document.journalEvent(JournalEvent::Closing, false)), action);
    }

    // The points are the store's: the count is theirs.
    void pointsAreTheStores()
    {
        MeasurementDocument document;
        QVERIFY(document.store().start(3));
        document.store().append({0.0, 1e-7, 0.1});
        document.store().append({0.1, 1e-7, 0.2});
        QCOMPARE(document.points().size(), 2);
        QCOMPARE(document.points().span().size(), std::size_t(2));
        QCOMPARE(document.points().back().potential, 0.2);
        document.store().clear();
        QVERIFY(document.points().empty());
        QCOMPARE(document.points().capacity(), 3);
    }
};

STEPVANE_TEST(MeasurementDocumentTest)
#include "measurementdocument_test.moc"

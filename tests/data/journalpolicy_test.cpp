#include "testmain.h"

#include "data/journalpolicy.h"

#include <QTest>

namespace {

// "RunStarted+r": the event with the run going on (+r) and the points saved (+s).
JournalEvent eventNamed(const QString& name)
{
    static const QHash<QString, JournalEvent> events{
        {"RunStarted", JournalEvent::RunStarted},
        {"RunStopped", JournalEvent::RunStopped}, {"Failed", JournalEvent::Failed},
        {"Saved", JournalEvent::Saved},           {"PointsReplaced", JournalEvent::PointsReplaced},
        {"Discarded", JournalEvent::Discarded},   {"Recovered", JournalEvent::Recovered},
        {"Closing", JournalEvent::Closing}};
    return events.value(name);
}

QString actionName(JournalAction action)
{
    switch (action) {
    case JournalAction::None: return "None";
    case JournalAction::Start: return "Start";
    case JournalAction::Finish: return "Finish";
    case JournalAction::Remove: return "Remove";
    case JournalAction::Close: return "Close";
    }
    return "?";
}

QString stateName(JournalPolicy::State state)
{
    switch (state) {
    case JournalPolicy::State::None: return "None";
    case JournalPolicy::State::Recording: return "Recording";
    case JournalPolicy::State::Kept: return "Kept";
    }
    return "?";
}

} // namespace

// What the run journal does through the life of a document, as sequences of
// events and the actions they bring.
class JournalPolicyTest : public QObject {
    Q_OBJECT
private slots:
    void sequences_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<QString>("actions");
        QTest::addColumn<QString>("state");
        QTest::newRow("run, stop, close unsaved: kept for the next start")
            << "RunStarted+r RunStopped Closing" << "Start Finish Close" << "Kept";
        QTest::newRow("run, stop, save, close: nothing left")
            << "RunStarted+r RunStopped Saved+s Closing+s" << "Start Finish Remove Remove" << "None";
        QTest::newRow("a save during the run keeps journalling")
            << "RunStarted+r Saved+r+s RunStopped" << "Start None Finish" << "Kept";
        QTest::newRow("New during a run: No, then the journal starts again")
            << "RunStarted+r Discarded+r PointsReplaced+r" << "Start Remove Start"
            << "Recording";
        QTest::newRow("Open after a run replaces the points")
            << "RunStarted+r RunStopped PointsReplaced" << "Start Finish Remove" << "None";
        QTest::newRow("a failed write ends the journal, the file stays")
            << "RunStarted+r Failed+r RunStopped Closing" << "Start None None Close" << "Kept";
        QTest::newRow("recovered, then closed unsaved") << "Recovered Closing" << "None Close" << "Kept";
        QTest::newRow("recovered, then a new run replaces it") << "Recovered RunStarted+r" << "None Start"
                                                               << "Recording";
        QTest::newRow("stops without a run do nothing") << "RunStopped Failed" << "None None"
                                                                 << "None";
        QTest::newRow("the prompt's No before a run") << "Discarded RunStarted+r" << "Remove Start" << "Recording";
    }
    void sequences()
    {
        QFETCH(QString, events);
        QFETCH(QString, actions);
        QFETCH(QString, state);
        JournalPolicy policy;
        QStringList done;
        for (const QString& step : events.split(' ')) {
            const QStringList parts = step.split('+');
            done << actionName(policy.on(eventNamed(parts[0]), parts.contains("r"), parts.contains("s")));
        }
        QCOMPARE(done.join(' '), actions);
        QCOMPARE(stateName(policy.state()), state);
    }

    // Read-only, the journal in the folder is another program's: nothing is
    // ever done to it.
    void disabledDoesNothing()
    {
        JournalPolicy policy(false);
        for (JournalEvent e : {JournalEvent::RunStarted, JournalEvent::RunStopped,
                               JournalEvent::Saved, JournalEvent::PointsReplaced, JournalEvent::Discarded,
                               JournalEvent::Closing})
            QCOMPARE(actionName(policy.on(e, true, false)), QStringLiteral("None"));
        QCOMPARE(stateName(policy.state()), QStringLiteral("None"));
    }
};

STEPVANE_TEST(JournalPolicyTest)
#include "journalpolicy_test.moc"

#include "testmain.h"

#include "data/journalpolicy.h"

#include <QTest>

namespace {

// "RunStarted+r": the event with the run going on (+r) and the points saved (+s).
JournalEvent eventNamed(const QString& name)
{
    static const QHash<QString, JournalEvent> events{
        {"RunStarted", JournalEvent::RunStarted}, {"Tick", JournalEvent::Tick},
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
    case JournalAction::Append: return "Append";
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
            << "RunStarted+r Tick+r Tick+r RunStopped Closing" << "Start Append Append Finish Close" << "Kept";
        QTest::newRow("run, stop, save, close: nothing left")
            << "RunStarted+r Tick+r RunStopped Saved+s Closing+s" << "Start Append Finish Remove Remove" << "None";
        QTest::newRow("a save during the run keeps journalling")
            << "RunStarted+r Tick+r Saved+r+s Tick+r RunStopped" << "Start Append None Append Finish" << "Kept";
        QTest::newRow("New during a run: No, then the journal starts again")
            << "RunStarted+r Tick+r Discarded+r PointsReplaced+r Tick+r" << "Start Append Remove Start Append"
            << "Recording";
        QTest::newRow("Open after a run replaces the points")
            << "RunStarted+r RunStopped PointsReplaced" << "Start Finish Remove" << "None";
        QTest::newRow("a failed write ends the appending, the file stays")
            << "RunStarted+r Tick+r Failed+r Tick+r RunStopped Closing" << "Start Append None None None Close" << "Kept";
        QTest::newRow("recovered, then closed unsaved") << "Recovered Closing" << "None Close" << "Kept";
        QTest::newRow("recovered, then a new run replaces it") << "Recovered RunStarted+r" << "None Start"
                                                               << "Recording";
        QTest::newRow("ticks and stops without a run do nothing") << "Tick RunStopped Failed" << "None None None"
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
        for (JournalEvent e : {JournalEvent::RunStarted, JournalEvent::Tick, JournalEvent::RunStopped,
                               JournalEvent::Saved, JournalEvent::PointsReplaced, JournalEvent::Discarded,
                               JournalEvent::Closing})
            QCOMPARE(actionName(policy.on(e, true, false)), QStringLiteral("None"));
        QCOMPARE(stateName(policy.state()), QStringLiteral("None"));
    }
};

STEPVANE_TEST(JournalPolicyTest)
#include "journalpolicy_test.moc"

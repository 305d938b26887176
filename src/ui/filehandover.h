// One program takes the files. A copy that holds a settings folder listens
// on a local socket named after that folder; a second start with file names
// on the same folder hands them over and quits, and the running copy opens
// them as Open would and comes to the front.
//
// The socket lies in the user's runtime folder ($XDG_RUNTIME_DIR, private to
// the user) or else in the temporary folder, with the user's id in its name
// and permissions for the user alone. Both ends check that the other end
// belongs to the same user, so no other user can hand a file to this
// program or receive the names of one's files.
//
// Once the running copy has the names it answers for each of them what
// became of it (opened, refused with the reason, cancelled by the user), or
// that it waits behind a question still open there; the second start waits
// a few seconds for these answers, says them on standard error and ends
// with a status that tells whether every file opened or waits.
#pragma once

#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <vector>

class HandOverReader;
class QLocalServer;

// What became of one handed-over name in the running copy.
struct HandOverAnswer {
    enum class State : qint8 {
        NoAnswer,  // the running copy said nothing of it in time
        Opened,    // opened as Open opens it
        Refused,   // not opened: `reason` says why
        Cancelled, // the user cancelled it there (a question about unsaved points, the loading)
        Waiting,   // waits behind a question still open there; it opens when that is answered
    };
    State state = State::NoAnswer;
    QString reason;
    bool operator==(const HandOverAnswer&) const = default;
};

// What a second start learnt: whether the running copy took the names, and
// an answer for each of them, in the order named.
struct HandOverResult {
    bool taken = false;
    std::vector<HandOverAnswer> answers;
};

// The lines a second start writes on standard error, one per name:
// "stepvane: /data/run7.pem: opened in the running copy".
QString handOverReport(const QStringList& files, const HandOverResult& result);
// 0 when every name opened or waits behind a question, else 1.
int handOverExitCode(const HandOverResult& result);

// The running copy's way to answer for the names of one second start;
// copies answer over the same connection. Answers for a second start that
// has gone are dropped.
class HandOverReply {
public:
    HandOverReply() = default;
    explicit HandOverReply(QLocalSocket* socket) : socket_(socket) {}
    // The answer for the `index`th name of the list received. A Waiting
    // answer may later be followed by the name's final one.
    void answer(qsizetype index, const HandOverAnswer& answer) const;

private:
    QPointer<QLocalSocket> socket_;
};

// The socket's path for the settings folder `folder` (any spelling of the
// same folder gives the same path).
QString handOverSocketPath(const QString& folder);

// Listens for file names from a second start on `folder`. A connection
// gets `sendLimitMs` to send its names, within the limits of
// HandOverLimits (handovermessage.h); past them, or with anything that is
// no message of a second start, it is dropped and nothing is shown.
class FileHandOverServer : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultSendLimitMs = 3000;

    explicit FileHandOverServer(const QString& folder, QObject* parent = nullptr,
                                int sendLimitMs = DefaultSendLimitMs);
    ~FileHandOverServer() override;

    bool listening() const;
    // Why it does not listen, when it does not.
    const QString& error() const { return error_; }

signals:
    // Files from a second start, absolute paths, in the order named; the
    // receiver answers for each through `reply`.
    void filesReceived(const QStringList& files, const HandOverReply& reply);

private:
    void accept();
    void read(QLocalSocket* socket, HandOverReader& reader);
    void startReplies(QLocalSocket* socket, const QStringList& files);

    QLocalServer* server_ = nullptr;
    QString error_;
    int sendLimitMs_ = DefaultSendLimitMs;
};

// Hands `files` to the program that listens for `folder`, then waits for its
// answer for each name until all are in or `answerMs` has passed. Not taken
// when none listens, it belongs to another user or it does not take the
// names within `timeoutMs`. Events are handled while waiting.
HandOverResult handOverFiles(const QString& folder, const QStringList& files, int timeoutMs = 5000,
                             int answerMs = 4000);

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
#pragma once

#include <QObject>
#include <QStringList>

class HandOverReader;
class QLocalServer;
class QLocalSocket;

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
    // Files from a second start, absolute paths, in the order named.
    void filesReceived(const QStringList& files);

private:
    void accept();
    void read(QLocalSocket* socket, HandOverReader& reader);

    QLocalServer* server_ = nullptr;
    QString error_;
    int sendLimitMs_ = DefaultSendLimitMs;
};

// Hands `files` to the program that listens for `folder`. True when it took
// them; false when none listens, it belongs to another user or it does not
// answer within `timeoutMs`. Events are handled while waiting.
bool handOverFiles(const QString& folder, const QStringList& files, int timeoutMs = 5000);

// The message a second start sends over the hand-over socket: the count of
// names (qint32), then each name as QDataStream writes a QString (quint32
// byte length, UTF-16 big-endian), in the layout of Qt 6.4's data stream.
// Anything may arrive on the socket, so it is read here, as plain code, in
// one pass over the bytes as they come and within fixed limits; the server
// only feeds it and acts on its answer.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

struct HandOverLimits {
    qsizetype mostNameBytes = 4096;           // of a name in UTF-8, as the system takes paths
    qsizetype mostNames = 1000;               // a second start names a few files
    qsizetype mostBytes = qsizetype(1) << 20; // the whole message
};

class HandOverReader {
public:
    enum class State {
        Incomplete, // more is to come
        Complete,   // names() holds the names
        Refused,    // not a message of a second start, or over a limit: drop it
    };

    explicit HandOverReader(HandOverLimits limits = {}) : limits_(limits) {}

    // Takes the next bytes that arrived. Each byte is looked at once; bytes
    // after a complete message are ignored.
    State feed(QByteArrayView bytes);
    State state() const { return state_; }
    // The names, absolute paths, in the order sent (Complete only).
    const QStringList& names() const { return names_; }

private:
    State refuse();

    HandOverLimits limits_;
    State state_ = State::Incomplete;
    QByteArray pending_; // bytes of the element not yet whole
    qsizetype received_ = 0;
    qint64 count_ = -1;     // names announced; -1 until known
    qint64 nameBytes_ = -1; // UTF-16 bytes of the name being read; -1 until known
    QStringList names_;
};

// The whole message at once: the names, or none with *refused set when the
// bytes are no complete message within the limits.
QStringList readHandOverMessage(QByteArrayView bytes, bool* refused = nullptr,
                                const HandOverLimits& limits = {});

#include "filehandover.h"
#include "handovermessage.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the receiving program answers once it has the names.
constexpr char Taken = '1';

// True when the process at the other end of the connected socket `fd`
// runs as this user.
bool peerIsThisUser(qintptr fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (fd < 0 || getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer)
        return false;
    return peer.uid == geteuid();
}

// $XDG_RUNTIME_DIR when it is a folder of this user's that only the user
// may enter, else the temporary folder.
QString socketFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (!runtime.isEmpty() && ::stat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_uid == geteuid() && (st.st_mode & 077) == 0)
        return QFile::decodeName(runtime);
    return QDir::tempPath();
}

using State = HandOverAnswer::State;

bool isFinal(State state) { return state != State::NoAnswer && state != State::Waiting; }

// The answers still owed to one second start, kept with its connection.
// While a question is open in this program (a modal window), the names not
// yet answered are said to wait behind it.
class OwedAnswers : public QObject {
public:
    OwedAnswers(QLocalSocket* socket, qsizetype count)
        : QObject(socket), socket_(socket), told_(std::size_t(count), State::NoAnswer)
    {
        setObjectName(QStringLiteral("OwedAnswers"));
        auto* look = new QTimer(this);
        look->setInterval(250);
        connect(look, &QTimer::timeout, this, &OwedAnswers::sayWaitingBehindQuestion);
        look->start();
        if (count == 0)
            socket_->disconnectFromServer();
    }

    void send(qsizetype index, const HandOverAnswer& answer)
    {
        if (index < 0 || index >= qsizetype(told_.size()) || isFinal(told_[std::size_t(index)]))
            return;
        told_[std::size_t(index)] = answer.state;
        QByteArray message;
        QDataStream out(&message, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << qint32(index) << qint8(answer.state) << answer.reason;
        socket_->write(message);
        socket_->flush();
        if (std::all_of(told_.begin(), told_.end(), isFinal))
            socket_->disconnectFromServer();
    }

private:
    void sayWaitingBehindQuestion()
    {
        if (!QApplication::activeModalWidget())
            return;
        for (std::size_t i = 0; i < told_.size(); ++i)
            if (told_[i] == State::NoAnswer)
                send(qsizetype(i), {State::Waiting, {}});
    }

    QLocalSocket* socket_;
    std::vector<State> told_;
};

} // namespace

void HandOverReply::answer(qsizetype index, const HandOverAnswer& answer) const
{
    if (!socket_)
        return;
    if (auto* owed =
            socket_->findChild<OwedAnswers*>(QStringLiteral("OwedAnswers"), Qt::FindDirectChildrenOnly))
        owed->send(index, answer);
}

QString handOverReport(const QStringList& files, const HandOverResult& result)
{
    QString report;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const HandOverAnswer answer =
            std::size_t(i) < result.answers.size() ? result.answers[std::size_t(i)] : HandOverAnswer();
        QString said;
        if (!result.taken)
            said = QStringLiteral("not handed over: the running copy did not take it");
        else
            switch (answer.state) {
            case State::Opened: said = QStringLiteral("opened in the running copy"); break;
            case State::Refused:
                said = QStringLiteral("refused by the running copy: ") + answer.reason;
                break;
            case State::Cancelled: said = QStringLiteral("cancelled by the user in the running copy"); break;
            case State::Waiting:
                said = QStringLiteral("waits in the running copy behind a question there; it opens once "
                                      "that is answered");
                break;
            case State::NoAnswer:
                said = QStringLiteral("handed over; the running copy has not said yet whether it opened");
                break;
            }
        report += QStringLiteral("stepvane: %1: %2\n").arg(files[i], said);
    }
    return report;
}

int handOverExitCode(const HandOverResult& result)
{
    if (!result.taken)
        return 1;
    for (const HandOverAnswer& answer : result.answers)
        if (answer.state != State::Opened && answer.state != State::Waiting)
            return 1;
    return 0;
}

QString handOverSocketPath(const QString& folder)
{
    QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QDir(folder).absolutePath());
    const QByteArray hash =
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("%1/stepvane-%2-%3.socket")
        .arg(socketFolder())
        .arg(geteuid())
        .arg(QString::fromLatin1(hash));
}

FileHandOverServer::FileHandOverServer(const QString& folder, QObject* parent, int sendLimitMs)
    : QObject(parent), server_(new QLocalServer(this)), sendLimitMs_(sendLimitMs)
{
    const QString path = handOverSocketPath(folder);
    // The folder's lock is ours, so a socket left at this path belongs to a
    // copy that is gone (a crash).
    QLocalServer::removeServer(path);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        error_ = server_->errorString();
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, &FileHandOverServer::accept);
}

FileHandOverServer::~FileHandOverServer() = default;

bool FileHandOverServer::listening() const { return server_->isListening(); }

void FileHandOverServer::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        // Each connection reads its own message, and has a few seconds for it.
        auto* reader = new HandOverReader;
        connect(socket, &QObject::destroyed, socket, [reader] { delete reader; });
        auto* limit = new QTimer(socket);
        limit->setSingleShot(true);
        connect(limit, &QTimer::timeout, socket, [socket] { socket->abort(); });
        limit->start(sendLimitMs_);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader] { read(socket, *reader); });
        read(socket, *reader);
    }
}

void FileHandOverServer::read(QLocalSocket* socket, HandOverReader& reader)
{
    if (reader.state() != HandOverReader::State::Incomplete)
        return;
    // At most what the message may hold is taken from the socket at once.
    const QByteArray bytes = socket->read(HandOverLimits().mostBytes + 1);
    switch (reader.feed(bytes)) {
    case HandOverReader::State::Incomplete: return; // the rest is still coming
    case HandOverReader::State::Refused: socket->abort(); return;
    case HandOverReader::State::Complete: break;
    }
    socket->write(&Taken, 1);
    socket->flush();
    startReplies(socket, reader.names());
}

void FileHandOverServer::startReplies(QLocalSocket* socket, const QStringList& files)
{
    new OwedAnswers(socket, files.size());
    emit filesReceived(files, HandOverReply(socket));
}

namespace {

// Reads the running copy's answers that have come, into `result`; true once
// every name has an answer (one that waits behind a question counts: the
// second start does not wait for the user).
bool readAnswers(QLocalSocket& socket, HandOverResult& result)
{
    QDataStream in(&socket);
    in.setVersion(QDataStream::Qt_6_4);
    for (;;) {
        in.startTransaction();
        qint32 index = -1;
        qint8 state = 0;
        QString reason;
        in >> index >> state >> reason;
        if (!in.commitTransaction())
            break;
        if (index >= 0 && std::size_t(index) < result.answers.size() && state >= qint8(State::Opened) &&
            state <= qint8(State::Waiting))
            result.answers[std::size_t(index)] = {State(state), reason};
    }
    return std::all_of(result.answers.begin(), result.answers.end(),
                       [](const HandOverAnswer& a) { return a.state != State::NoAnswer; });
}

} // namespace

HandOverResult handOverFiles(const QString& folder, const QStringList& files, int timeoutMs, int answerMs)
{
    QLocalSocket socket;
    QEventLoop loop;
    HandOverResult result;
    result.answers.resize(std::size_t(files.size()));
    bool& taken = result.taken;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, [&] {
        // The running copy ends the connection once it has answered for every name.
        if (taken && socket.isOpen() && socket.bytesAvailable() > 0)
            readAnswers(socket, result);
        loop.quit();
    });
    // Once taken, the answers come as the running copy opens the files.
    const auto takeAndRead = [&] {
        if (!socket.isOpen())
            return false;
        if (!taken) {
            if (socket.bytesAvailable() < 1)
                return false;
            taken = socket.read(1) == QByteArray(1, Taken);
            if (!taken)
                return true;
            timeout.start(answerMs);
        }
        return readAnswers(socket, result);
    };
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, [&] {
        takeAndRead();
        loop.quit();
    });
    QObject::connect(&socket, &QLocalSocket::connected, &loop, [&] {
        // Names of files go only to a program of this user.
        if (!peerIsThisUser(socket.socketDescriptor())) {
            socket.abort();
            loop.quit();
            return;
        }
        QByteArray message;
        QDataStream out(&message, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << qint32(files.size());
        for (const QString& file : files)
            out << file;
        socket.write(message);
    });
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        if (takeAndRead())
            loop.quit();
    });
    timeout.start(timeoutMs);
    socket.connectToServer(handOverSocketPath(folder));
    if (socket.state() != QLocalSocket::UnconnectedState)
        loop.exec();
    // Closing it emits disconnected: nothing more is read from it.
    QObject::disconnect(&socket, nullptr, &loop, nullptr);
    socket.abort();
    return result;
}

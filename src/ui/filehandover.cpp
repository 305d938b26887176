#include "filehandover.h"
#include "handovermessage.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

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

} // namespace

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
    socket->disconnectFromServer();
    emit filesReceived(reader.names());
}

bool handOverFiles(const QString& folder, const QStringList& files, int timeoutMs)
{
    QLocalSocket socket;
    QEventLoop loop;
    bool taken = false;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, [&] {
        // The answer may come together with the end of the connection.
        if (socket.bytesAvailable() > 0)
            taken = socket.read(1) == QByteArray(1, Taken);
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
        taken = socket.read(1) == QByteArray(1, Taken);
        loop.quit();
    });
    timeout.start(timeoutMs);
    socket.connectToServer(handOverSocketPath(folder));
    if (socket.state() != QLocalSocket::UnconnectedState)
        loop.exec();
    socket.abort();
    return taken;
}

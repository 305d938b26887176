#include "handovermessage.h"

#include <QtEndian>

#include <algorithm>

HandOverReader::State HandOverReader::refuse()
{
    pending_.clear();
    names_.clear();
    state_ = State::Refused;
    return state_;
}

HandOverReader::State HandOverReader::feed(QByteArrayView bytes)
{
    if (state_ != State::Incomplete)
        return state_;
    if (bytes.size() > limits_.mostBytes - received_)
        return refuse();
    received_ += bytes.size();
    while (state_ == State::Incomplete) {
        // The next element: the count, a name's length, or a name.
        const qsizetype want = count_ < 0 || nameBytes_ < 0 ? 4 : qsizetype(nameBytes_);
        const qsizetype take = std::min(want - pending_.size(), bytes.size());
        pending_.append(bytes.first(take));
        bytes = bytes.sliced(take);
        if (pending_.size() < want)
            return state_;
        if (count_ < 0) {
            count_ = qFromBigEndian<qint32>(pending_.constData());
            if (count_ < 0 || count_ > limits_.mostNames)
                return refuse();
        } else if (nameBytes_ < 0) {
            const quint32 length = qFromBigEndian<quint32>(pending_.constData());
            // 0xFFFFFFFF is a null string: no name. A name takes no more
            // UTF-16 code units than UTF-8 bytes, so one within the limit
            // has at most twice the limit in UTF-16 bytes.
            if (length == 0xFFFFFFFFu || length % 2 != 0 || qint64(length) > 2 * limits_.mostNameBytes)
                return refuse();
            nameBytes_ = length;
        } else {
            QString name(qsizetype(nameBytes_ / 2), Qt::Uninitialized);
            for (qsizetype i = 0; i < name.size(); ++i)
                name[i] = QChar(qFromBigEndian<quint16>(pending_.constData() + 2 * i));
            // Names as the second start made them: absolute paths the
            // system can take. Anything else is not from a second start.
            if (!name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)) ||
                name.toUtf8().size() > limits_.mostNameBytes)
                return refuse();
            names_ << name;
            nameBytes_ = -1;
        }
        pending_.clear();
        if (count_ == names_.size() && nameBytes_ < 0)
            state_ = State::Complete;
    }
    return state_;
}

QStringList readHandOverMessage(QByteArrayView bytes, bool* refused, const HandOverLimits& limits)
{
    HandOverReader reader(limits);
    const HandOverReader::State state = reader.feed(bytes);
    if (refused)
        *refused = state != HandOverReader::State::Complete;
    return state == HandOverReader::State::Complete ? reader.names() : QStringList();
}

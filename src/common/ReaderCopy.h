#pragma once
// The C libraries that read old data files and .xls workbooks were written for files their makers
// trust: a damaged or hostile file can crash them or keep them looping; and a free query can spend
// minutes inside one step of SQLite, where nothing can stop it. Such work runs in a copy of this
// process (fork), which sends what it read back through a pipe in frames; a copy that crashes, or
// sends nothing for a while (it is killed then), costs the operator a refusal, not the program.

#include <QByteArray>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QIODevice>
#include <functional>

// Runs work in a copy of the process. work hands its results to send, frame by frame; each frame
// reaches frame here as it comes. Answers false when the copy crashed, stopped early, sent nothing
// for quietMs or was not done by the deadline; an AppError that work threw is thrown here again with
// its message. When frame throws, the copy is killed and the exception goes on. While it waits,
// waiting (when given) is called about every 50 ms: the window's events go on there.
bool ReadInCopy(const std::function<void(const std::function<void(const QByteArray&)>& send)>& work,
    const std::function<void(const QByteArray&)>& frame, int quietMs = 30000,
    QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever), const std::function<void()>& waiting = {});

// A frame holding the values in the order given, read back with a QDataStream in the same order.
template <typename... Parts>
QByteArray FrameOf(const Parts&... parts)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    (out << ... << parts);
    return bytes;
}

#pragma once
// The C libraries that read old data files and .xls workbooks were written for files their makers
// trust: a damaged or hostile file can crash them or keep them looping. Their work runs in a copy of
// this process (fork), which sends what it read back through a pipe in frames; a copy that crashes,
// or sends nothing for a while (it is killed then), costs the operator a refusal, not the program.

#include <QByteArray>
#include <QDataStream>
#include <functional>

namespace import {

// Runs work in a copy of the process. work hands its results to send, frame by frame; each frame
// reaches frame here as it comes. Answers false when the copy crashed, stopped early or sent nothing
// for quietMs; an AppError that work threw is thrown here again with its message. When frame
// throws, the copy is killed and the exception goes on.
bool ReadInCopy(const std::function<void(const std::function<void(const QByteArray&)>& send)>& work,
    const std::function<void(const QByteArray&)>& frame, int quietMs = 30000);

// A frame holding the values in the order given, read back with a QDataStream in the same order.
template <typename... Parts>
QByteArray FrameOf(const Parts&... parts)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    (out << ... << parts);
    return bytes;
}

} // namespace import

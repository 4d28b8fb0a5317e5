#pragma once
// A second program beside the test: this test runner started again on one test function, which is told
// by an environment variable what to hold and says on its output when it holds it.

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Starts the runner with `arguments` (test name, function) and `variable` set to `value`, and waits until
// its output contains `ready`. Returns what it said; the caller checks that `ready` is in it.
inline QString StartSecondProcess(QProcess& process, const QString& variable, const QString& value,
                                  const QStringList& arguments, const QString& ready)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(variable, value);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), arguments);
    QString said;
    while (!said.contains(ready) && process.waitForReadyRead(60000))
        said += QString::fromUtf8(process.readAll());
    return said;
}

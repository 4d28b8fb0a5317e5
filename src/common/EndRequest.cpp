#include "common/EndRequest.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {
bool requested = false;
}

void RequestEnd()
{
    if (requested)
        return;
    requested = true;
    // Posted, not called: the running handler goes on to its end, and the loop ends when it takes
    // the request (also when it has not started yet).
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

bool EndRequested() { return requested; }

void ResetEndRequest() { requested = false; }

/*
 * Keeps one flag and one handler; the flag is set before the handler runs, so a request made
 * inside it returns at once.
 */
#include "common/EndRequest.h"

namespace {
bool requested = false;
std::function<void()> endHandler;
} // namespace

void RequestEnd()
{
    if (requested)
        return;
    requested = true;
    if (endHandler)
        endHandler();
}

bool EndRequested() { return requested; }

void SetEndHandler(std::function<void()> handler) { endHandler = std::move(handler); }

void ResetEndRequest() { requested = false; }

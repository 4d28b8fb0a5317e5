#pragma once
// "Request the end of the program": once requested, dialogs opened afterwards close as cancelled,
// start-up writes are skipped, the close confirmation and exit backup do not run, and the message
// loop ends as soon as it runs. A request is never undone during a run.

#include <functional>

void RequestEnd();
bool EndRequested();

// What a request does besides setting the flag: the program's run installs the posting of a quit to
// its message loop (the running handler goes on to its end; the loop, and any modal loop inside it,
// ends when it takes the request).
void SetEndHandler(std::function<void()> handler);

// For tests only: forget an earlier request.
void ResetEndRequest();

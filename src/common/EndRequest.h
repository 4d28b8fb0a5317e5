#pragma once
// "Request the end of the program": once requested, dialogs opened afterwards close as cancelled,
// start-up writes are skipped, the close confirmation and exit backup do not run, and the message
// loop ends as soon as it runs. A request is never undone during a run.

void RequestEnd();
bool EndRequested();

// For tests only: forget an earlier request.
void ResetEndRequest();

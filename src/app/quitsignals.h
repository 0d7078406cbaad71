#pragma once

// A logout, a shutdown or Ctrl+C in a terminal (SIGTERM, SIGHUP, SIGINT) ends Sorvi the
// way File > Exit does, so that every window writes its pending edits, the database
// closes and its lock file goes. A dialog that is open is cancelled first (a question
// answered Cancel, a long job stopped). A window whose edit cannot be written refuses as
// it does for the user, and Sorvi stays open showing why: nothing typed is dropped
// unseen. Each further signal tries again.
//
// Call once the application object exists; the handlers only write to a pipe, which the
// event loop reads. Without a pipe the signals keep their default action.
void quitOnSignals();

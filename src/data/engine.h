#pragma once

// Sets the database engine's process-wide options, once: call before opening a connection.
// Too late (the engine already started by another caller) it changes nothing.
//
// The engine's memory statistics are off: they take one lock for every allocation of every
// connection, and connections reading side by side (each parsing the schema, filling its
// page cache) then wait for each other most of the time. Nothing here reads them.
void prepareEngine();

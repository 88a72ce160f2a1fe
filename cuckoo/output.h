// Getting a solver's lines to its reader: a log watcher or wrapper reading through a pipe, or
// a file that must keep every finished nonce when the run is interrupted.
#pragma once

// Hands everything printed so far to standard output's reader at once, instead of when the
// C library's buffer fills. Called after the start-up lines and after each nonce's last line.
// When standard output cannot take the lines (now, or in a write since the last call), says
// so and why on standard error and ends the process with status 1.
void flush_output();

#pragma once

#include "core/text/TextHolder.h"

#include <cstddef>

namespace TESK {

// What the held lines may take while no log file is open (bytes: their text and what holding each costs). A
// host that never lets the file be created would otherwise grow the hold with every line for as long as it
// runs. The first lines are kept (they tell how it started); later ones are counted, and the count is logged
// once a file opens.
inline constexpr size_t kHeldLogBytes = size_t{1} << 20;

// The process-wide log. Its file and the lines waiting for it belong to the module, not to the OS layer:
// they outlive it and serve every plug-in instance. Until a file is open, lines are held in memory; the
// first successful openLogFile writes "OS: Initiated log: <path>" and then every held line, each stamped
// with the moment it is written. The file is opened at most once per module load and closed by the module's
// termination; lines logged after that are held again and never written.
//
// Threads: any host thread may log; one lock serialises the held lines and the file. Not for the audio
// thread (formats, allocates, writes a file). Lines are written as
// "[YYYY-MM-DD hh:mm:ss] " (local time) + text + "\n" and flushed at once.

// One log line, printf-style. A held line keeps its whole text (up to the 49999-character text limit), as
// long as the hold has room for it.
void logMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes the formatted text unchanged to the open file: no stamp, no line end, no flush. Nothing while no
// file is open.
void logMessageRaw(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Opens the file ("w": an existing log is emptied) unless one is open, then writes the held lines and, when
// the hold was full, "OS: Dropped %u log lines (%zu bytes) held while no log file was open". When the
// file cannot be created every line stays held and a later call may try again.
void openLogFile(const TextHolder& path);
// Logs "OS: Closing log file..." and closes the file.
void closeLogFile();
// Names the log after the plug-in (its export name from the script) unless a log is open:
// "<user Library folder>/Logs/" + name, a blank when that path holds one, and "64.log". The name cannot
// leave the Logs folder: path separators, control characters and leading dots are dropped. Creates the Logs
// folder when it is missing.
void initLogFileName(const TextHolder& name);
// Called by the module termination before closeLogFile; does nothing.
void moduleExitHook();
// Whether a log file is open (tests and the start-up path ask).
bool isLogFileOpen();

} // namespace TESK

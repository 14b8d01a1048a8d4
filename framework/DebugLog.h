// The process-wide trace of host calls: "debug.log" in the current directory, one time-stamped
// line per call ("%10d:" milliseconds since the last start, then the text), flushed at once.
#pragma once

namespace DebugLog {
// Opens (empties) "debug.log", restarts the time base and writes the start line.
void start();
// Writes one line; does nothing when the log could not be opened.
void write(const char* text);
// Formats a line into a 128-character buffer (longer texts are cut) and writes it.
void writef(const char* format, ...) __attribute__((format(printf, 1, 2)));
}  // namespace DebugLog

// The process-wide trace of host calls: "debug.log" in the current directory, one time-stamped
// line per call ("%10d:" milliseconds since the last start, then the text).
//
// Writing a line never blocks and never touches the file: the caller stores the line's parts in a
// bounded queue of fixed slots, and a writer thread of the log's own formats them and writes them
// in order, flushing at least every kFlushMilliseconds. When the queue is full a line is dropped
// and counted; the next line written is preceded by one that says how many were dropped. After
// kSizeLimit bytes since the last start one line says that the log stops there, and nothing more
// is written until the next start.
#pragma once

#include <cstddef>
#include <cstdint>

namespace DebugLog {

constexpr int kFlushMilliseconds = 50;
constexpr size_t kSizeLimit = 4u << 20;  // bytes per start
constexpr size_t kQueueLines = 4096;     // lines waiting for the writer at most
constexpr size_t kTextCapacity = 128;    // a line's text, terminator included (longer texts are cut)

// A new user of the log (an instance's construction): opens (empties) "debug.log", restarts the
// time base, writes the start line, and starts the writer if it does not run.
void start();
// A user goes (an instance's close): every line queued so far is on disk when this returns; the
// last user stops the writer thread.
void finish();
// Puts every line queued so far into the file and flushes it.
void flush();

// One line; name is a literal (it is read when the line is written out). Each returns false when the line cannot reach
// a file: none is open, or the log has stopped at its size limit. A line dropped because the queue is full still counts
// as written.
bool write(const char* text);                                   // the text exactly
bool write(const char* name, const char* text);                 // "%s %s"
bool write(const char* name, int32_t index);                    // "%s %d"
bool write(const char* name, int32_t index, double value);      // "%s %d %f"
bool write(const char* name, int32_t index, const char* text);  // "%s %d %s"
// "untraced %d calls: %s" (text null: "untraced %d calls"), a batch of calls left out of the log.
bool writeUntraced(int64_t calls, const char* text);

// A user of the log for as long as it lives: start() when made, finish() when it goes.
class Scope {
public:
    Scope() { start(); }
    ~Scope() { finish(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

}  // namespace DebugLog

// The CLAP binary interface, version 1.2: the entry, the plug-in factory, the plug-in and host
// records, processing and its events, and the extensions Brisklet offers or uses. Declared from
// the interface's published definitions; no SDK header is used. Every record's size and the
// offsets that a wrong declaration would move are asserted at the end, for 64-bit Linux and
// 64-bit Windows (the same layout: only plain C types and pointers, no long in a record but a
// union's member).
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
// The macro sits inside each function pointer's declarator, so the calling convention is part of
// the pointer's type. 64-bit Windows and Linux have one default C convention, which leaves the
// other branch empty.
#define CLAP_ABI __cdecl
#else
#define CLAP_ABI
#endif

extern "C" {

// ---- Versions, ids, sizes ----------------------------------------------------------------

struct clap_version_t {
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
};
// Aggregate initialisation follows member order, so this reads major 1, minor 2, revision 0.
// Reordering the fields of clap_version_t would change its meaning without a compile error.
inline constexpr clap_version_t kClapVersion = {1, 2, 0};
// A host or plug-in of another major version speaks another interface.
constexpr bool clapVersionIsCompatible(const clap_version_t& v) { return v.major >= 1; }

using clap_id = uint32_t;
// All bits set, which leaves 0 usable as an ordinary id. A zero-filled record therefore does not
// say "none"; an id field that means none must be given this value explicitly.
inline constexpr clap_id CLAP_INVALID_ID = UINT32_MAX;
// Counts the terminating zero, so a name holds at most 255 bytes of text. The arrays lie inside
// the records, so a change here moves the fields after them and trips the layout checks.
inline constexpr size_t CLAP_NAME_SIZE = 256;
inline constexpr size_t CLAP_PATH_SIZE = 1024;

// ---- Events ------------------------------------------------------------------------------

struct clap_event_header_t {
    // The header is the first member of every event record, so a list can hand out header pointers
    // and the reader casts to the full record once space_id and type are known. The size lets a
    // reader step over an event it does not understand.
    uint32_t size;  // of the whole event, header included
    uint32_t time;  // sample offset within the block
    // A type number has meaning only within its space, so this is compared with
    // CLAP_CORE_EVENT_SPACE_ID before type is looked at. A type of 5 from another space is not a
    // parameter value.
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
};
inline constexpr uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;
enum : uint32_t { CLAP_EVENT_IS_LIVE = 1 << 0, CLAP_EVENT_DONT_RECORD = 1 << 1 };
// The underlying type matches the header's type field. Several types share a record: note on, off,
// choke and end use clap_event_note_t, and both gesture types use clap_event_param_gesture_t.
enum : uint16_t {
    CLAP_EVENT_NOTE_ON = 0,
    CLAP_EVENT_NOTE_OFF = 1,
    CLAP_EVENT_NOTE_CHOKE = 2,
    CLAP_EVENT_NOTE_END = 3,
    CLAP_EVENT_NOTE_EXPRESSION = 4,
    CLAP_EVENT_PARAM_VALUE = 5,
    CLAP_EVENT_PARAM_MOD = 6,
    CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
    CLAP_EVENT_PARAM_GESTURE_END = 8,
    CLAP_EVENT_TRANSPORT = 9,
    CLAP_EVENT_MIDI = 10,
    CLAP_EVENT_MIDI_SYSEX = 11,
    CLAP_EVENT_MIDI2 = 12,
};

// Note events; -1 in note_id, port_index, channel or key means any.
struct clap_event_note_t {
    clap_event_header_t header;
    // The address fields are signed so that -1 can stand as the wildcard. Code that matches voices
    // must test for -1 before comparing, or a note off for any key would release nothing.
    int32_t note_id;
    int16_t port_index;
    int16_t channel;  // 0..15
    int16_t key;      // 0..127
    // The key ends at byte 26 and a double needs 8-byte alignment, so six bytes of padding put the
    // velocity at 32 and the record's size at 40.
    double velocity;  // 0..1
};

// The expression decides the unit and range of the value that comes with it. Tuning, for one, is
// in semitones and may be negative, so one 0..1 clamp cannot serve them all.
enum : int32_t {
    CLAP_NOTE_EXPRESSION_VOLUME = 0,
    CLAP_NOTE_EXPRESSION_PAN = 1,
    CLAP_NOTE_EXPRESSION_TUNING = 2,
    CLAP_NOTE_EXPRESSION_VIBRATO = 3,
    CLAP_NOTE_EXPRESSION_EXPRESSION = 4,
    CLAP_NOTE_EXPRESSION_BRIGHTNESS = 5,
    CLAP_NOTE_EXPRESSION_PRESSURE = 6,
};
struct clap_event_note_expression_t {
    clap_event_header_t header;
    // This field takes offset 16, where clap_event_note_t has its note_id, and moves the note
    // address four bytes on. The two records are both 40 bytes long but cannot be read through
    // each other.
    int32_t expression_id;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
};

struct clap_event_param_value_t {
    clap_event_header_t header;
    clap_id param_id;
    // The pointer the plug-in itself supplied in clap_param_info_t::cookie, handed back to spare a
    // lookup by param_id. It may be null, and then param_id has to be used.
    void* cookie;
    // With -1 throughout, the change addresses the parameter as a whole; other values narrow it to
    // matching notes, which makes sense for parameters that carry the matching per-note, per-key,
    // per-channel or per-port flag.
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    // A plain value in the parameter's own min_value..max_value range, not one normalised to 0..1.
    double value;
};
struct clap_event_param_mod_t {
    clap_event_header_t header;
    clap_id param_id;
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    // An offset laid over the parameter's value without replacing it. With a value of 0.5 and an
    // amount of 0.2 the sound follows 0.7, while the stored value stays 0.5. The record otherwise
    // matches clap_event_param_value_t field for field.
    double amount;
};
// Begin and end bracket one adjustment by the user, so a host can tell a held knob from single
// changes. There is no value or note address: 16 bytes of header and 4 of id give 20.
struct clap_event_param_gesture_t {
    clap_event_header_t header;
    clap_id param_id;
};

using clap_beattime = int64_t;  // beats, fixed point
using clap_sectime = int64_t;   // seconds, fixed point
// The cast comes before the shift because 1 << 31 does not fit a 32-bit int's positive range.
// Positions are multiplied by this: 1.5 beats is stored as 3221225472. Divide as double to get the
// fraction back.
inline constexpr int64_t CLAP_BEATTIME_FACTOR = int64_t(1) << 31;
// Equal to the beat factor but kept apart, since the two time types are both plain int64_t and the
// compiler will not notice a mix-up. A quarter of a second is 536870912.
inline constexpr int64_t CLAP_SECTIME_FACTOR = int64_t(1) << 31;
// The HAS bits tell which fields of the transport record hold data. A tempo or position whose bit
// is clear must not be used, whatever number stands there.
enum : uint32_t {
    CLAP_TRANSPORT_HAS_TEMPO = 1 << 0,
    CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1 << 1,
    CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1 << 2,
    CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1 << 3,
    CLAP_TRANSPORT_IS_PLAYING = 1 << 4,
    CLAP_TRANSPORT_IS_RECORDING = 1 << 5,
    CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1 << 6,
    CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1 << 7,
};
struct clap_event_transport_t {
    clap_event_header_t header;
    // A second set of flags, at offset 16, distinct from header.flags at offset 12. The
    // CLAP_TRANSPORT bits are tested here; in the header the same bit positions mean live and
    // don't-record.
    uint32_t flags;
    clap_beattime song_pos_beats;  // quarter notes
    clap_sectime song_pos_seconds;
    double tempo;      // beats per minute
    // The tempo n samples after the event is tempo + n * tempo_inc. From 120 with an increment of
    // 0.001, sample 256 is at 120.256.
    double tempo_inc;  // per sample
    clap_beattime loop_start_beats;
    clap_beattime loop_end_beats;
    clap_sectime loop_start_seconds;
    clap_sectime loop_end_seconds;
    // The position, in beats, where the current bar begins. Subtracting it from song_pos_beats
    // gives the place within the bar, still in fixed point.
    clap_beattime bar_start;
    int32_t bar_number;
    uint16_t tsig_num;
    uint16_t tsig_denom;
};

struct clap_event_midi_t {
    clap_event_header_t header;
    uint16_t port_index;
    // One short MIDI message, status byte first. The array begins at 18 right after port_index and
    // ends at 21; the header's 4-byte alignment rounds the record up to 24.
    uint8_t data[3];
};
struct clap_event_midi_sysex_t {
    clap_event_header_t header;
    uint16_t port_index;
    // The bytes lie outside the record, so copying the event copies only the pointer. Whoever
    // needs the message after the call must copy the buffer as well.
    const uint8_t* buffer;
    // Length of the buffer in bytes. It is not header.size, which covers the record alone and is
    // 40 however long the message is.
    uint32_t size;
};
struct clap_event_midi2_t {
    clap_event_header_t header;
    uint16_t port_index;
    // Room for the longest Universal MIDI Packet, 128 bits. Nothing here needs 8-byte alignment,
    // so the record ends at 36 without padding.
    uint32_t data[4];
};

// Sorted by time; the plug-in does not keep the list or its events past the call.
struct clap_input_events_t {
    // Belongs to whoever made the list. The functions receive the list itself and reach their own
    // data through this pointer, so they must be called with the same list they were taken from.
    void* ctx;
    uint32_t(CLAP_ABI* size)(const clap_input_events_t* list);
    const clap_event_header_t*(CLAP_ABI* get)(const clap_input_events_t* list, uint32_t index);
};
struct clap_output_events_t {
    void* ctx;
    // A false answer means the event was not taken, so the caller cannot count on its delivery.
    // Events are pushed in order of time, like those of the input list.
    bool(CLAP_ABI* try_push)(const clap_output_events_t* list, const clap_event_header_t* event);
};

// ---- Processing --------------------------------------------------------------------------

struct clap_audio_buffer_t {
    // Indexed channel first, then frame: data32[1][0] is the second channel's first sample. A
    // buffer uses either this or data64, so the one in use has to be determined before reading.
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    // Only a hint: the samples are still there to be read. Both channels of a silent stereo buffer
    // give 3. A writer that leaves a stale bit set on a changing channel misleads the reader, so 0
    // is the value when nothing is known.
    uint64_t constant_mask;  // bit i: channel i holds one value throughout
};

using clap_process_status = int32_t;
// Zero is the failure here, unlike the common convention of 0 for success, so a status left
// zero-initialised reports an error.
inline constexpr clap_process_status CLAP_PROCESS_ERROR = 0;
inline constexpr clap_process_status CLAP_PROCESS_CONTINUE = 1;
inline constexpr clap_process_status CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2;
// Leaves it to the tail extension to say how long processing must go on after the input ends.
inline constexpr clap_process_status CLAP_PROCESS_TAIL = 3;
// Lets the host stop calling process until an event or new input arrives. Returning it while
// voices still sound would cut them off.
inline constexpr clap_process_status CLAP_PROCESS_SLEEP = 4;

struct clap_process_t {
    int64_t steady_time;  // -1 when the host has none
    // Bounded by the max_frames_count given to activate, so buffers sized there suffice here.
    // Event times count within this block, from 0 to frames_count - 1.
    uint32_t frames_count;
    // Describes the start of the block. Changes inside the block arrive among in_events as
    // CLAP_EVENT_TRANSPORT.
    const clap_event_transport_t* transport;  // null for a free-running host
    const clap_audio_buffer_t* audio_inputs;
    clap_audio_buffer_t* audio_outputs;
    // The counts stand apart from the arrays they measure: inputs at offset 40, outputs at 44. A
    // plug-in without audio inputs sees 0 here and must not read audio_inputs.
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const clap_input_events_t* in_events;
    const clap_output_events_t* out_events;
};

// ---- Host, plug-in, factory, entry -------------------------------------------------------

struct clap_host_t {
    clap_version_t clap_version;
    // The host's own pointer, not for the plug-in to read. The 12-byte version before it is
    // followed by 4 bytes of padding, which puts this at 16.
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    // Answers null for an extension the host lacks. The result is an untyped pointer that the
    // caller casts to the record belonging to the id, so a wrong pairing compiles and then calls
    // through the wrong table.
    const void*(CLAP_ABI* get_extension)(const clap_host_t* host, const char* extension_id);
    // The three requests only ask; the work happens later, in a call from the host. A restart
    // leads to deactivate and activate, and request_callback leads to on_main_thread.
    void(CLAP_ABI* request_restart)(const clap_host_t* host);
    void(CLAP_ABI* request_process)(const clap_host_t* host);
    void(CLAP_ABI* request_callback)(const clap_host_t* host);
};

struct clap_plugin_descriptor_t {
    clap_version_t clap_version;
    // The key for create_plugin and for clap_universal_plugin_id_t. Changing it makes existing
    // projects and presets lose the plug-in, whereas the name is for display.
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features;  // null-terminated
};

struct clap_plugin_t {
    const clap_plugin_descriptor_t* desc;
    // The plug-in's own pointer. Each function below gets the clap_plugin_t and finds the instance
    // through this.
    void* plugin_data;
    // Comes first, after create_plugin. The order from there is activate, start_processing,
    // process, then stop_processing, deactivate and destroy; host extensions are queried from init
    // on, not during creation.
    bool(CLAP_ABI* init)(const clap_plugin_t* plugin);
    void(CLAP_ABI* destroy)(const clap_plugin_t* plugin);
    // The place to allocate, since process must not block on the audio thread. The sample rate and
    // frame limits hold until deactivate, so a change of either arrives as a new activation.
    bool(CLAP_ABI* activate)(const clap_plugin_t* plugin, double sample_rate, uint32_t min_frames_count,
                             uint32_t max_frames_count);
    void(CLAP_ABI* deactivate)(const clap_plugin_t* plugin);
    bool(CLAP_ABI* start_processing)(const clap_plugin_t* plugin);
    void(CLAP_ABI* stop_processing)(const clap_plugin_t* plugin);
    // Clears what is sounding, such as voices and delay lines, and leaves parameter values alone.
    void(CLAP_ABI* reset)(const clap_plugin_t* plugin);
    clap_process_status(CLAP_ABI* process)(const clap_plugin_t* plugin, const clap_process_t* process);
    const void*(CLAP_ABI* get_extension)(const clap_plugin_t* plugin, const char* id);
    void(CLAP_ABI* on_main_thread)(const clap_plugin_t* plugin);
};

// An array compared by content: the host and the plug-in each hold their own copy, so comparing
// addresses would fail.
inline constexpr char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";
struct clap_plugin_factory_t {
    uint32_t(CLAP_ABI* get_plugin_count)(const clap_plugin_factory_t* factory);
    const clap_plugin_descriptor_t*(CLAP_ABI* get_plugin_descriptor)(const clap_plugin_factory_t* factory,
                                                                      uint32_t index);
    // Hands over an instance that the host later ends with clap_plugin_t::destroy. An unknown
    // plugin_id is answered with null.
    const clap_plugin_t*(CLAP_ABI* create_plugin)(const clap_plugin_factory_t* factory, const clap_host_t* host,
                                                   const char* plugin_id);
};

// The one exported symbol of a plug-in file, named clap_entry.
struct clap_plugin_entry_t {
    clap_version_t clap_version;
    // Called before get_factory, with deinit as its counterpart at the end. Factories obtained
    // between the two are not to be used after deinit.
    bool(CLAP_ABI* init)(const char* plugin_path);
    void(CLAP_ABI* deinit)();
    const void*(CLAP_ABI* get_factory)(const char* factory_id);
};

// ---- Streams (state) ---------------------------------------------------------------------

// read answers the bytes read (0 at the end, -1 on error); write the bytes written (-1 on error).
// Either may move fewer bytes than asked.
struct clap_istream_t {
    void* ctx;
    // A reader has to loop: if 1000 bytes are asked for and 300 come, the next call asks for 700
    // at buffer + 300. A short read by itself is neither the end nor an error.
    int64_t(CLAP_ABI* read)(const clap_istream_t* stream, void* buffer, uint64_t size);
};
struct clap_ostream_t {
    void* ctx;
    int64_t(CLAP_ABI* write)(const clap_ostream_t* stream, const void* buffer, uint64_t size);
};

// ---- Plug-in extensions ------------------------------------------------------------------

inline constexpr char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
// The port type and channel_count must agree: 1 for mono, 2 for stereo. Types are compared by
// content, like the ids.
inline constexpr char CLAP_PORT_MONO[] = "mono";
inline constexpr char CLAP_PORT_STEREO[] = "stereo";
enum : uint32_t {
    CLAP_AUDIO_PORT_IS_MAIN = 1 << 0,
    // Without this flag a port is given 32-bit buffers, and data64 does not come into play.
    CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1 << 1,
    CLAP_AUDIO_PORT_PREFERS_64BITS = 1 << 2,
    CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1 << 3,
};
struct clap_audio_port_info_t {
    clap_id id;
    char name[CLAP_NAME_SIZE];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;
    // The id of the port in the other direction that may share its buffer, or CLAP_INVALID_ID for
    // none. Zero would name the port whose id is 0.
    clap_id in_place_pair;
};
struct clap_plugin_audio_ports_t {
    // Inputs and outputs are numbered separately, so index 0 names a different port for each value
    // of is_input. The index is a position; the id in the info record is the lasting name.
    uint32_t(CLAP_ABI* count)(const clap_plugin_t* plugin, bool is_input);
    bool(CLAP_ABI* get)(const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_audio_port_info_t* info);
};

inline constexpr char CLAP_EXT_NOTE_PORTS[] = "clap.note-ports";
enum : uint32_t {
    CLAP_NOTE_DIALECT_CLAP = 1 << 0,
    CLAP_NOTE_DIALECT_MIDI = 1 << 1,
    CLAP_NOTE_DIALECT_MIDI_MPE = 1 << 2,
    CLAP_NOTE_DIALECT_MIDI2 = 1 << 3,
};
struct clap_note_port_info_t {
    clap_id id;
    uint32_t supported_dialects;
    // A single bit, and one that is also set in supported_dialects, which may combine several.
    uint32_t preferred_dialect;
    char name[CLAP_NAME_SIZE];
};
struct clap_plugin_note_ports_t {
    uint32_t(CLAP_ABI* count)(const clap_plugin_t* plugin, bool is_input);
    bool(CLAP_ABI* get)(const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_note_port_info_t* info);
};

inline constexpr char CLAP_EXT_PARAMS[] = "clap.params";
enum : uint32_t {
    // Values stay doubles even for stepped parameters, whose steps are the whole numbers from
    // min_value to max_value.
    CLAP_PARAM_IS_STEPPED = 1 << 0,
    CLAP_PARAM_IS_PERIODIC = 1 << 1,
    CLAP_PARAM_IS_HIDDEN = 1 << 2,
    CLAP_PARAM_IS_READONLY = 1 << 3,
    CLAP_PARAM_IS_BYPASS = 1 << 4,
    CLAP_PARAM_IS_AUTOMATABLE = 1 << 5,
    // The per-note, per-key, per-channel and per-port bits refine the general automatable bit
    // rather than replace it, and the modulatable group below works the same way.
    CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1 << 6,
    CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1 << 7,
    CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1 << 8,
    CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1 << 9,
    CLAP_PARAM_IS_MODULATABLE = 1 << 10,
    CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1 << 11,
    CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1 << 12,
    CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1 << 13,
    CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1 << 14,
    CLAP_PARAM_REQUIRES_PROCESS = 1 << 15,
    CLAP_PARAM_IS_ENUM = 1 << 16,
};
struct clap_param_info_t {
    // The lasting identity of the parameter, stored in projects and automation. It must survive
    // reordering, which the index given to get_info need not.
    clap_id id;
    uint32_t flags;
    void* cookie;
    char name[CLAP_NAME_SIZE];
    // A path of groups separated by slashes, such as Filter/Envelope, by which a host can sort
    // parameters into a tree. Its 1024 bytes put min_value at 272 + 1024 = 1296.
    char module[CLAP_PATH_SIZE];
    double min_value;
    double max_value;
    double default_value;
};
struct clap_plugin_params_t {
    uint32_t(CLAP_ABI* count)(const clap_plugin_t* plugin);
    // Takes a position below count, while the functions after it take the id. Passing an index
    // where an id is due compiles, since both are 32-bit unsigned.
    bool(CLAP_ABI* get_info)(const clap_plugin_t* plugin, uint32_t param_index, clap_param_info_t* param_info);
    bool(CLAP_ABI* get_value)(const clap_plugin_t* plugin, clap_id param_id, double* out_value);
    // The capacity includes the terminating zero, so the text must be cut to out_buffer_capacity -
    // 1 bytes.
    bool(CLAP_ABI* value_to_text)(const clap_plugin_t* plugin, clap_id param_id, double value, char* out_buffer,
                                  uint32_t out_buffer_capacity);
    bool(CLAP_ABI* text_to_value)(const clap_plugin_t* plugin, clap_id param_id, const char* param_value_text,
                                  double* out_value);
    // Carries parameter events when process is not running, and does not run concurrently with it.
    // The same handling of events as in process keeps both routes alike.
    void(CLAP_ABI* flush)(const clap_plugin_t* plugin, const clap_input_events_t* in,
                          const clap_output_events_t* out);
};

inline constexpr char CLAP_EXT_STATE[] = "clap.state";
struct clap_plugin_state_t {
    bool(CLAP_ABI* save)(const clap_plugin_t* plugin, const clap_ostream_t* stream);
    // The stream may deliver in pieces, so load gathers until read answers 0 before judging the
    // data. False tells the host that the state was not taken.
    bool(CLAP_ABI* load)(const clap_plugin_t* plugin, const clap_istream_t* stream);
};

inline constexpr char CLAP_EXT_GUI[] = "clap.gui";
inline constexpr char CLAP_WINDOW_API_WIN32[] = "win32";
inline constexpr char CLAP_WINDOW_API_COCOA[] = "cocoa";
inline constexpr char CLAP_WINDOW_API_X11[] = "x11";
inline constexpr char CLAP_WINDOW_API_WAYLAND[] = "wayland";
struct clap_window_t {
    const char* api;
    // The api string tells which member is valid. An unsigned long has 8 bytes on 64-bit Linux and
    // 4 on 64-bit Windows, but the pointers make the union 8 bytes on both, so the record is 16
    // either way.
    union {
        void* cocoa;
        unsigned long x11;  // an X11 Window
        void* win32;        // an HWND
        void* ptr;
    };
};
struct clap_gui_resize_hints_t {
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    // The ratio counts only when preserve_aspect_ratio is set. Three one-byte flags and one byte
    // of padding put it at offset 4.
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
};
struct clap_plugin_gui_t {
    bool(CLAP_ABI* is_api_supported)(const clap_plugin_t* plugin, const char* api, bool is_floating);
    bool(CLAP_ABI* get_preferred_api)(const clap_plugin_t* plugin, const char** api, bool* is_floating);
    // Opens the window's life: is_api_supported is asked before, and size, parent and show follow,
    // until destroy. The choice of is_floating decides between set_parent, for embedding, and
    // set_transient.
    bool(CLAP_ABI* create)(const clap_plugin_t* plugin, const char* api, bool is_floating);
    void(CLAP_ABI* destroy)(const clap_plugin_t* plugin);
    bool(CLAP_ABI* set_scale)(const clap_plugin_t* plugin, double scale);
    bool(CLAP_ABI* get_size)(const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool(CLAP_ABI* can_resize)(const clap_plugin_t* plugin);
    bool(CLAP_ABI* get_resize_hints)(const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints);
    // Rewrites the wanted size in place to the nearest one the window can take and resizes
    // nothing; set_size does that.
    bool(CLAP_ABI* adjust_size)(const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
    bool(CLAP_ABI* set_size)(const clap_plugin_t* plugin, uint32_t width, uint32_t height);
    bool(CLAP_ABI* set_parent)(const clap_plugin_t* plugin, const clap_window_t* window);
    bool(CLAP_ABI* set_transient)(const clap_plugin_t* plugin, const clap_window_t* window);
    void(CLAP_ABI* suggest_title)(const clap_plugin_t* plugin, const char* title);
    bool(CLAP_ABI* show)(const clap_plugin_t* plugin);
    bool(CLAP_ABI* hide)(const clap_plugin_t* plugin);
};

inline constexpr char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";
struct clap_plugin_timer_support_t {
    // The id is the one register_timer wrote, so a plug-in with several timers can tell them
    // apart.
    void(CLAP_ABI* on_timer)(const clap_plugin_t* plugin, clap_id timer_id);
};

inline constexpr char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";
// Bits that combine: waiting for both reading and writing is 3.
enum : uint32_t { CLAP_POSIX_FD_READ = 1 << 0, CLAP_POSIX_FD_WRITE = 1 << 1, CLAP_POSIX_FD_ERROR = 1 << 2 };
struct clap_plugin_posix_fd_support_t {
    // The flags say what is ready now. A descriptor that stays writable keeps causing calls, so
    // the write bit is best registered only while output is pending.
    void(CLAP_ABI* on_fd)(const clap_plugin_t* plugin, int fd, uint32_t flags);
};

inline constexpr char CLAP_EXT_LATENCY[] = "clap.latency";
struct clap_plugin_latency_t {
    uint32_t(CLAP_ABI* get)(const clap_plugin_t* plugin);
};

inline constexpr char CLAP_EXT_TAIL[] = "clap.tail";
struct clap_plugin_tail_t {
    uint32_t(CLAP_ABI* get)(const clap_plugin_t* plugin);  // frames; UINT32_MAX: endless
};

inline constexpr char CLAP_EXT_VOICE_INFO[] = "clap.voice-info";
// The underlying type matches the 64-bit flags field of clap_voice_info_t.
enum : uint64_t { CLAP_VOICE_INFO_SUPPORTS_OVERLAPPING_NOTES = 1 << 0 };
struct clap_voice_info_t {
    // The voices usable at present, at most voice_capacity, which is the limit the plug-in could
    // reach.
    uint32_t voice_count;
    uint32_t voice_capacity;
    uint64_t flags;
};
struct clap_plugin_voice_info_t {
    bool(CLAP_ABI* get)(const clap_plugin_t* plugin, clap_voice_info_t* info);
};

// Location kinds of presets; a preset inside the plug-in has a null location and a load key.
enum : uint32_t { CLAP_PRESET_DISCOVERY_LOCATION_FILE = 0, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN = 1 };
inline constexpr char CLAP_EXT_PRESET_LOAD[] = "clap.preset-load";
// A second name for the same record, used before the extension was settled. A side that knows only
// this id gets null unless it is recognised too.
inline constexpr char CLAP_EXT_PRESET_LOAD_COMPAT[] = "clap.preset-load.draft/2";
struct clap_plugin_preset_load_t {
    bool(CLAP_ABI* from_location)(const clap_plugin_t* plugin, uint32_t location_kind, const char* location,
                                  const char* load_key);
};

// ---- Host extensions ---------------------------------------------------------------------

struct clap_host_audio_ports_t {
    // Host records share their ids with the plug-in records: CLAP_EXT_AUDIO_PORTS yields this one
    // from the host's get_extension and clap_plugin_audio_ports_t from the plug-in's.
    bool(CLAP_ABI* is_rescan_flag_supported)(const clap_host_t* host, uint32_t flag);
    void(CLAP_ABI* rescan)(const clap_host_t* host, uint32_t flags);
};

enum : uint32_t {
    // Ordered by reach: new values after a preset load need the first bit, while a changed set of
    // parameters needs CLAP_PARAM_RESCAN_ALL, which is for a deactivated plug-in.
    CLAP_PARAM_RESCAN_VALUES = 1 << 0,
    CLAP_PARAM_RESCAN_TEXT = 1 << 1,
    CLAP_PARAM_RESCAN_INFO = 1 << 2,
    CLAP_PARAM_RESCAN_ALL = 1 << 3,
};
enum : uint32_t { CLAP_PARAM_CLEAR_ALL = 1 << 0, CLAP_PARAM_CLEAR_AUTOMATIONS = 1 << 1, CLAP_PARAM_CLEAR_MODULATIONS = 1 << 2 };
struct clap_host_params_t {
    void(CLAP_ABI* rescan)(const clap_host_t* host, uint32_t flags);
    void(CLAP_ABI* clear)(const clap_host_t* host, clap_id param_id, uint32_t flags);
    // Asks for parameter events to be exchanged soon, through process if it is running and
    // otherwise through flush.
    void(CLAP_ABI* request_flush)(const clap_host_t* host);
};

struct clap_host_state_t {
    void(CLAP_ABI* mark_dirty)(const clap_host_t* host);
};

struct clap_host_gui_t {
    void(CLAP_ABI* resize_hints_changed)(const clap_host_t* host);
    // True means the host accepts the size; it need not call set_size in return, so the plug-in
    // cannot wait for that call.
    bool(CLAP_ABI* request_resize)(const clap_host_t* host, uint32_t width, uint32_t height);
    bool(CLAP_ABI* request_show)(const clap_host_t* host);
    bool(CLAP_ABI* request_hide)(const clap_host_t* host);
    // When was_destroyed is true the window is already gone, and the host still calls the
    // plug-in's destroy to finish the matter.
    void(CLAP_ABI* closed)(const clap_host_t* host, bool was_destroyed);
};

struct clap_host_timer_support_t {
    // The id is written through timer_id and is meaningful only after a true answer. It is kept
    // for unregister_timer.
    bool(CLAP_ABI* register_timer)(const clap_host_t* host, uint32_t period_ms, clap_id* timer_id);
    bool(CLAP_ABI* unregister_timer)(const clap_host_t* host, clap_id timer_id);
};

struct clap_host_posix_fd_support_t {
    bool(CLAP_ABI* register_fd)(const clap_host_t* host, int fd, uint32_t flags);
    // Replaces the whole set of flags. To add writing to a descriptor registered for reading, pass
    // 3, not just the write bit.
    bool(CLAP_ABI* modify_fd)(const clap_host_t* host, int fd, uint32_t flags);
    bool(CLAP_ABI* unregister_fd)(const clap_host_t* host, int fd);
};

struct clap_host_latency_t {
    // Latency may change during activate, so an active plug-in asks for a restart first and
    // reports the new figure then.
    void(CLAP_ABI* changed)(const clap_host_t* host);
};
struct clap_host_tail_t {
    void(CLAP_ABI* changed)(const clap_host_t* host);
};
struct clap_host_voice_info_t {
    void(CLAP_ABI* changed)(const clap_host_t* host);
};

inline constexpr char CLAP_EXT_THREAD_CHECK[] = "clap.thread-check";
struct clap_host_thread_check_t {
    bool(CLAP_ABI* is_main_thread)(const clap_host_t* host);
    bool(CLAP_ABI* is_audio_thread)(const clap_host_t* host);
};

inline constexpr char CLAP_EXT_LOG[] = "clap.log";
// Not a pure scale of severity: the two misbehaving values rank above fatal in number, so a
// threshold test of CLAP_LOG_ERROR and up lets them through as well.
enum : int32_t {
    CLAP_LOG_DEBUG = 0,
    CLAP_LOG_INFO = 1,
    CLAP_LOG_WARNING = 2,
    CLAP_LOG_ERROR = 3,
    CLAP_LOG_FATAL = 4,
    CLAP_LOG_HOST_MISBEHAVING = 5,
    CLAP_LOG_PLUGIN_MISBEHAVING = 6,
};
struct clap_host_log_t {
    void(CLAP_ABI* log)(const clap_host_t* host, int32_t severity, const char* msg);
};

struct clap_host_preset_load_t {
    void(CLAP_ABI* on_error)(const clap_host_t* host, uint32_t location_kind, const char* location,
                             const char* load_key, int32_t os_error, const char* msg);
    // Repeats the location and key of the load, so the host can tell which preset is now current.
    void(CLAP_ABI* loaded)(const clap_host_t* host, uint32_t location_kind, const char* location,
                           const char* load_key);
};

// ---- Preset discovery factory ------------------------------------------------------------

inline constexpr char CLAP_PRESET_DISCOVERY_FACTORY_ID[] = "clap.preset-discovery-factory/2";
// Same role as CLAP_EXT_PRESET_LOAD_COMPAT: the earlier id for the same factory record.
inline constexpr char CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT[] = "clap.preset-discovery-factory/draft-2";
enum : uint32_t {
    CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT = 1 << 0,
    CLAP_PRESET_DISCOVERY_IS_USER_CONTENT = 1 << 1,
    CLAP_PRESET_DISCOVERY_IS_DEMO_CONTENT = 1 << 2,
    CLAP_PRESET_DISCOVERY_IS_FAVORITE = 1 << 3,
};
using clap_timestamp = uint64_t;  // seconds since 1970; 0 unknown

struct clap_universal_plugin_id_t {
    const char* abi;  // "clap"
    const char* id;
};

struct clap_preset_discovery_metadata_receiver_t {
    void* receiver_data;
    void(CLAP_ABI* on_error)(const clap_preset_discovery_metadata_receiver_t* receiver, int32_t os_error,
                             const char* error_message);
    // Opens a preset; the calls below describe the one opened last, until the next begin_preset. A
    // false answer asks the provider to stop.
    bool(CLAP_ABI* begin_preset)(const clap_preset_discovery_metadata_receiver_t* receiver, const char* name,
                                 const char* load_key);
    void(CLAP_ABI* add_plugin_id)(const clap_preset_discovery_metadata_receiver_t* receiver,
                                  const clap_universal_plugin_id_t* plugin_id);
    void(CLAP_ABI* set_soundpack_id)(const clap_preset_discovery_metadata_receiver_t* receiver,
                                     const char* soundpack_id);
    // Overrides the flags of the location for this preset; without the call, those of the location
    // hold.
    void(CLAP_ABI* set_flags)(const clap_preset_discovery_metadata_receiver_t* receiver, uint32_t flags);
    void(CLAP_ABI* add_creator)(const clap_preset_discovery_metadata_receiver_t* receiver, const char* creator);
    void(CLAP_ABI* set_description)(const clap_preset_discovery_metadata_receiver_t* receiver,
                                    const char* description);
    void(CLAP_ABI* set_timestamps)(const clap_preset_discovery_metadata_receiver_t* receiver,
                                   clap_timestamp creation_time, clap_timestamp modification_time);
    void(CLAP_ABI* add_feature)(const clap_preset_discovery_metadata_receiver_t* receiver, const char* feature);
    void(CLAP_ABI* add_extra_info)(const clap_preset_discovery_metadata_receiver_t* receiver, const char* key,
                                   const char* value);
};

struct clap_preset_discovery_filetype_t {
    const char* name;
    const char* description;
    // Written without the leading dot.
    const char* file_extension;
};
struct clap_preset_discovery_location_t {
    uint32_t flags;
    const char* name;
    uint32_t kind;
    const char* location;  // null for presets inside the plug-in
};
struct clap_preset_discovery_soundpack_t {
    uint32_t flags;
    const char* id;
    const char* name;
    const char* description;
    const char* homepage_url;
    const char* vendor;
    const char* image_path;
    clap_timestamp release_timestamp;
};

struct clap_preset_discovery_provider_descriptor_t {
    clap_version_t clap_version;
    const char* id;
    const char* name;
    const char* vendor;
};
struct clap_preset_discovery_provider_t {
    const clap_preset_discovery_provider_descriptor_t* desc;
    void* provider_data;
    // The time to declare file types, locations and soundpacks to the indexer given to create.
    // get_metadata comes later, once for each place the host decides to read.
    bool(CLAP_ABI* init)(const clap_preset_discovery_provider_t* provider);
    void(CLAP_ABI* destroy)(const clap_preset_discovery_provider_t* provider);
    bool(CLAP_ABI* get_metadata)(const clap_preset_discovery_provider_t* provider, uint32_t location_kind,
                                 const char* location, const clap_preset_discovery_metadata_receiver_t* receiver);
    const void*(CLAP_ABI* get_extension)(const clap_preset_discovery_provider_t* provider, const char* extension_id);
};
struct clap_preset_discovery_indexer_t {
    clap_version_t clap_version;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    void* indexer_data;
    bool(CLAP_ABI* declare_filetype)(const clap_preset_discovery_indexer_t* indexer,
                                     const clap_preset_discovery_filetype_t* filetype);
    bool(CLAP_ABI* declare_location)(const clap_preset_discovery_indexer_t* indexer,
                                     const clap_preset_discovery_location_t* location);
    bool(CLAP_ABI* declare_soundpack)(const clap_preset_discovery_indexer_t* indexer,
                                      const clap_preset_discovery_soundpack_t* soundpack);
    const void*(CLAP_ABI* get_extension)(const clap_preset_discovery_indexer_t* indexer, const char* extension_id);
};
struct clap_preset_discovery_factory_t {
    uint32_t(CLAP_ABI* count)(const clap_preset_discovery_factory_t* factory);
    const clap_preset_discovery_provider_descriptor_t*(CLAP_ABI* get_descriptor)(
        const clap_preset_discovery_factory_t* factory, uint32_t index);
    // The indexer belongs to the host and the provider keeps the pointer for its init. The host
    // ends the provider with destroy.
    const clap_preset_discovery_provider_t*(CLAP_ABI* create)(const clap_preset_discovery_factory_t* factory,
                                                               const clap_preset_discovery_indexer_t* indexer,
                                                               const char* provider_id);
};

}  // extern "C"

// ---- Layout --------------------------------------------------------------------------------

#if UINTPTR_MAX == UINT64_MAX
static_assert(sizeof(clap_version_t) == 12);
// Pins the 4 bytes of padding after the 12-byte version, and get_factory as the last of three
// pointers. A pointer added or lost between them moves the 32.
static_assert(sizeof(clap_plugin_entry_t) == 40 && offsetof(clap_plugin_entry_t, init) == 16 &&
              offsetof(clap_plugin_entry_t, get_factory) == 32);
static_assert(sizeof(clap_plugin_factory_t) == 24);
static_assert(sizeof(clap_plugin_descriptor_t) == 88 && offsetof(clap_plugin_descriptor_t, id) == 16 &&
              offsetof(clap_plugin_descriptor_t, features) == 80);
static_assert(sizeof(clap_plugin_t) == 96 && offsetof(clap_plugin_t, init) == 16 &&
              offsetof(clap_plugin_t, process) == 72 && offsetof(clap_plugin_t, on_main_thread) == 88);
static_assert(sizeof(clap_host_t) == 88 && offsetof(clap_host_t, host_data) == 16 &&
              offsetof(clap_host_t, get_extension) == 56 && offsetof(clap_host_t, request_callback) == 80);
// The neighbouring counts of type uint32_t could be swapped without changing the size, so the
// offset of audio_outputs_count is pinned separately.
static_assert(sizeof(clap_process_t) == 64 && offsetof(clap_process_t, frames_count) == 8 &&
              offsetof(clap_process_t, transport) == 16 && offsetof(clap_process_t, audio_outputs) == 32 &&
              offsetof(clap_process_t, audio_outputs_count) == 44 && offsetof(clap_process_t, in_events) == 48 &&
              offsetof(clap_process_t, out_events) == 56);
static_assert(sizeof(clap_audio_buffer_t) == 32 && offsetof(clap_audio_buffer_t, channel_count) == 16 &&
              offsetof(clap_audio_buffer_t, constant_mask) == 24);
static_assert(sizeof(clap_event_header_t) == 16 && offsetof(clap_event_header_t, space_id) == 8 &&
              offsetof(clap_event_header_t, type) == 10 && offsetof(clap_event_header_t, flags) == 12);
static_assert(sizeof(clap_event_note_t) == 40 && offsetof(clap_event_note_t, note_id) == 16 &&
              offsetof(clap_event_note_t, channel) == 22 && offsetof(clap_event_note_t, key) == 24 &&
              offsetof(clap_event_note_t, velocity) == 32);
static_assert(sizeof(clap_event_note_expression_t) == 40 && offsetof(clap_event_note_expression_t, key) == 28 &&
              offsetof(clap_event_note_expression_t, value) == 32);
static_assert(sizeof(clap_event_param_value_t) == 56 && offsetof(clap_event_param_value_t, param_id) == 16 &&
              offsetof(clap_event_param_value_t, cookie) == 24 && offsetof(clap_event_param_value_t, note_id) == 32 &&
              offsetof(clap_event_param_value_t, key) == 40 && offsetof(clap_event_param_value_t, value) == 48);
static_assert(sizeof(clap_event_param_mod_t) == 56 && offsetof(clap_event_param_mod_t, amount) == 48);
static_assert(sizeof(clap_event_param_gesture_t) == 20);
static_assert(sizeof(clap_event_transport_t) == 104 && offsetof(clap_event_transport_t, flags) == 16 &&
              offsetof(clap_event_transport_t, song_pos_beats) == 24 && offsetof(clap_event_transport_t, tempo) == 40 &&
              offsetof(clap_event_transport_t, bar_start) == 88 && offsetof(clap_event_transport_t, bar_number) == 96 &&
              offsetof(clap_event_transport_t, tsig_num) == 100 && offsetof(clap_event_transport_t, tsig_denom) == 102);
static_assert(sizeof(clap_event_midi_t) == 24 && offsetof(clap_event_midi_t, data) == 18);
static_assert(sizeof(clap_event_midi_sysex_t) == 40 && offsetof(clap_event_midi_sysex_t, buffer) == 24 &&
              offsetof(clap_event_midi_sysex_t, size) == 32);
static_assert(sizeof(clap_event_midi2_t) == 36 && offsetof(clap_event_midi2_t, data) == 20);
static_assert(sizeof(clap_input_events_t) == 24 && sizeof(clap_output_events_t) == 16);
static_assert(sizeof(clap_istream_t) == 16 && sizeof(clap_ostream_t) == 16);
static_assert(sizeof(clap_audio_port_info_t) == 288 && offsetof(clap_audio_port_info_t, flags) == 260 &&
              offsetof(clap_audio_port_info_t, port_type) == 272 &&
              offsetof(clap_audio_port_info_t, in_place_pair) == 280);
static_assert(sizeof(clap_note_port_info_t) == 268 && offsetof(clap_note_port_info_t, name) == 12);
static_assert(sizeof(clap_param_info_t) == 1320 && offsetof(clap_param_info_t, cookie) == 8 &&
              offsetof(clap_param_info_t, name) == 16 && offsetof(clap_param_info_t, module) == 272 &&
              offsetof(clap_param_info_t, min_value) == 1296 && offsetof(clap_param_info_t, default_value) == 1312);
// Records made up of function pointers are checked by count: 6 times 8 is 48 and 15 times 8 is
// 120. Two entries exchanged would pass, so their order has to be kept by hand.
static_assert(sizeof(clap_plugin_params_t) == 48 && sizeof(clap_plugin_gui_t) == 120);
static_assert(sizeof(clap_window_t) == 16 && offsetof(clap_window_t, x11) == 8 && offsetof(clap_window_t, win32) == 8);
static_assert(sizeof(clap_gui_resize_hints_t) == 12 && offsetof(clap_gui_resize_hints_t, aspect_ratio_width) == 4);
static_assert(sizeof(clap_voice_info_t) == 16 && offsetof(clap_voice_info_t, flags) == 8);
static_assert(sizeof(clap_host_gui_t) == 40 && sizeof(clap_host_params_t) == 24 &&
              sizeof(clap_host_posix_fd_support_t) == 24 && sizeof(clap_host_preset_load_t) == 16);
// Eleven pointers of 8 bytes. Pinning the third and the last entry also catches one entry dropped
// and another added on either side of begin_preset.
static_assert(sizeof(clap_preset_discovery_metadata_receiver_t) == 88 &&
              offsetof(clap_preset_discovery_metadata_receiver_t, begin_preset) == 16 &&
              offsetof(clap_preset_discovery_metadata_receiver_t, add_extra_info) == 80);
static_assert(sizeof(clap_preset_discovery_location_t) == 32 && offsetof(clap_preset_discovery_location_t, name) == 8 &&
              offsetof(clap_preset_discovery_location_t, kind) == 16 &&
              offsetof(clap_preset_discovery_location_t, location) == 24);
static_assert(sizeof(clap_preset_discovery_soundpack_t) == 64 &&
              offsetof(clap_preset_discovery_soundpack_t, release_timestamp) == 56);
static_assert(sizeof(clap_preset_discovery_provider_descriptor_t) == 40 &&
              offsetof(clap_preset_discovery_provider_descriptor_t, id) == 16);
static_assert(sizeof(clap_preset_discovery_provider_t) == 48 &&
              offsetof(clap_preset_discovery_provider_t, get_metadata) == 32);
// The version and its padding take 16 bytes and four strings take 32, which puts indexer_data at
// 48; declare_location follows one further pointer at 64.
static_assert(sizeof(clap_preset_discovery_indexer_t) == 88 &&
              offsetof(clap_preset_discovery_indexer_t, indexer_data) == 48 &&
              offsetof(clap_preset_discovery_indexer_t, declare_location) == 64);
static_assert(sizeof(clap_preset_discovery_factory_t) == 24);
#else
#error "Brisklet's CLAP declarations are laid out for 64-bit targets only"
#endif

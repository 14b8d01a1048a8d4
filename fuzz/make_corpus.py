#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora into fuzz/corpus/<target>/: small files of each kind, and
the inputs that reach the faults the targets were written for (named after what they do)."""
import math
import pathlib
import struct

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"


def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


# --- MIDI files -------------------------------------------------------------------------------
def vlq(v):
    groups = [v & 0x7F]
    v >>= 7
    while v:
        groups.append((v & 0x7F) | 0x80)
        v >>= 7
    return bytes(reversed(groups))


def track(events):
    body = b"".join(vlq(delta) + bytes(data) for delta, data in events) + b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


def smf(fmt, division, tracks):
    return b"MThd" + struct.pack(">IHHH", 6, fmt, len(tracks), division) + b"".join(tracks)


def tempo(us):
    return [0xFF, 0x51, 0x03, us >> 16, (us >> 8) & 0xFF, us & 0xFF]


def far_song(spans):
    """A note held across spans of the longest delta at the slowest tempo, one pulse a quarter."""
    events = [(0, tempo(0xFFFFFF)), (0, [0x90, 60, 100])]
    events += [(0x0FFFFFFF, [0xFF, 0x01, 0x00])] * spans
    events.append((0, [0x80, 60, 0]))
    return smf(0, 1, [track(events)])


write("midi_file", "chord-type0.mid",
      smf(0, 480, [track([(0, [0x90, 57, 100]), (0, [60, 100]), (720, [0x80, 57, 0]), (0, [60, 0])])]))
write("midi_file", "tempo-map-type1.mid",
      smf(1, 96, [track([(0, tempo(500000)), (96, tempo(250000))]),
                  track([(0, [0x90, 57, 100]), (96, [0x80, 57, 0]), (0, [0xF0, 0x03, 0x7E, 0x00, 0xF7]),
                         (96, [0xC0, 5]), (48, [0xB0, 7, 127]), (0, [0xE0, 0x00, 0x40])])]))
# Frames near 2^63 at 384 kHz, and past it, where the length used to wrap to nothing.
write("midi_file", "length-near-2-63-frames.mid", far_song(5280))
write("midi_file", "length-past-2-63-frames.mid", far_song(6000))

# --- settings files ---------------------------------------------------------------------------
write("settings", "map.ini", b"[midicc]\nVolume=7\nPan=10\nVcf1Cutoff=74\nLfo1Freq=76\n")
write("settings", "odd.ini",
      b"; controller numbers\r\n[other]\r\nVolume=99\r\n[ MidiCC ]\r\n Volume = -1\r\nPan=+5\r\n"
      b"Glide=  7\r\nBend=300\r\nOsc1Tune=12abc\r\nEg1Attack=\r\nEg1Decay=abc\r\nBend=55\r\n\r\n"
      b"[midicc]\r\nLfo1Sync=4\r\n[midicc\r\nDelayTime=4294967295\r\nChorusDepth=-2147483649")

# --- host calls -------------------------------------------------------------------------------
# Calls: 0 dispatch, 1 setParameter, 2 getParameter, 3 events, 4 process, 5 time.
LFO1_FREQ, LFO1_SYNC, LFO1_OSC1_FREQ_MOD, LFO1_VCA1_MOD = 16, 18, 21, 24


def dispatch(opcode, index=0, value=0, opt=0.0, payload=b"", null=False):
    return struct.pack("<BBiqf", 0, opcode | (0x80 if null else 0), index, value, opt) + payload


def set_parameter(index, value):
    return struct.pack("<Bif", 1, index, value)


def get_parameter(index):
    return struct.pack("<Bi", 2, index)


def event_list(events):
    """events: (kind, deltaFrames, four MIDI bytes); kind 0 MIDI, 1 system exclusive, 3 null."""
    return bytes([len(events)]) + b"".join(struct.pack("<Bi4B", kind, delta, *(list(data) + [0] * 4)[:4])
                                        for kind, delta, data in events)


def events(evs):
    return b"\x03" + event_list(evs)


def process(frames, accumulating=False):
    return struct.pack("<BHB", 4, frames + 64, 1 if accumulating else 0)


def time_info(tempo_bpm, flags=0x2 | 0x200 | 0x400, rate=44100.0, ppq=0.0):
    info = struct.pack("<8d6i", 0.0, rate, 0.0, ppq, tempo_bpm, 0.0, 0.0, 0.0, 4, 4, 0, 0, 0, flags)
    return b"\x05\x01" + info


def no_time_info():
    return b"\x05\x00"


NOTE = [(0, 0, [0x90, 60, 100])]


def synced_lfo_at(bpm):
    """The tempo is seen in a block first, then the LFO is synced at its fastest division, then a
    note plays for a second: long enough for a phase that grows without bound to overflow."""
    return (time_info(bpm) + process(64) + set_parameter(LFO1_FREQ, 0.0) + set_parameter(LFO1_SYNC, 1.0) +
            set_parameter(LFO1_OSC1_FREQ_MOD, 1.0) + set_parameter(LFO1_VCA1_MOD, 1.0) + events(NOTE) +
            process(512) * 90)


write("host_calls", "note.bin",
      set_parameter(0, 0.9) + get_parameter(0) + events(NOTE + [(0, 300, [0xB0, 74, 20]), (3, 0, [0, 0, 0, 0]),
                                                               (1, 10, [0xF0, 0, 0, 0])]) +
      process(1000) + events([(0, 5, [0x80, 60, 0])]) + process(700, accumulating=True))
write("host_calls", "opcodes.bin",
      b"".join(dispatch(op, index=1, value=1, opt=1.0) for op in range(0, 73) if op not in (1, 4, 14, 24, 25, 27, 51)) +
      dispatch(4, payload=b"\x05Sweet") + dispatch(27, index=0, payload=b"\x030.5") +
      dispatch(51, payload=b"\x10receiveVstEvents") + dispatch(24, payload=b"\x04abcd") +
      dispatch(25, payload=event_list(NOTE)) + dispatch(10, opt=96000.0) + dispatch(11, value=64) +
      dispatch(12, value=1) + process(256) + dispatch(1) + process(128))
write("host_calls", "odd-time.bin",
      set_parameter(LFO1_SYNC, 1.0) + events(NOTE) + no_time_info() + process(300) +
      time_info(math.nan) + process(300) + time_info(-120.0) + process(300) +
      time_info(math.inf, flags=0xFFFF, rate=math.nan, ppq=math.inf) + process(300) +
      time_info(1875.0) + process(300))
# A synced LFO under a finite but huge host tempo.
write("host_calls", "synced-lfo-tempo-1e40.bin", synced_lfo_at(1e40))
write("host_calls", "synced-lfo-tempo-1e300.bin", synced_lfo_at(1e300))
# The key opcodes with a modifier float that is no int.
EDIT_KEY_DOWN, EDIT_KEY_UP = 59, 60
write("host_calls", "key-down-opt-nan.bin", dispatch(EDIT_KEY_DOWN, index=ord("a"), value=0, opt=math.nan))
write("host_calls", "key-up-opt-inf.bin", dispatch(EDIT_KEY_UP, index=0, value=11, opt=math.inf))
write("host_calls", "key-down-opt-huge.bin", dispatch(EDIT_KEY_DOWN, index=0, value=13, opt=1e20))

# --- LV2 state and events ---------------------------------------------------------------------
# Calls: 0 restore, 1 run, 2 save, 3 port, 4 activation, 5 new instance. The URIDs are the fuzz
# host's fixed ones.
SEQUENCE, MIDI, OBJECT, BLANK, POSITION, FLOAT, DOUBLE, INT, LONG = range(1, 10)
BPM, SPEED, BEATS_PER_BAR, BEAT_UNIT, FRAME, BEAT, BAR, BAR_BEAT, CHUNK = range(10, 19)


def padded(data):
    return data + b"\x00" * (-len(data) % 8)


def lv2_event(frames, atom_type, body, size=None):
    return padded(struct.pack("<qII", frames, len(body) if size is None else size, atom_type) + body)


def lv2_midi(frames, *data):
    return lv2_event(frames, MIDI, bytes(data))


def lv2_property(key, atom_type, value, size=None):
    return padded(struct.pack("<IIII", key, 0, len(value) if size is None else size, atom_type) + value)


def lv2_position(frames, properties, size=None):
    body = struct.pack("<II", 0, POSITION) + b"".join(properties)
    return lv2_event(frames, OBJECT, body, size)


def lv2_run(frames, body):
    return b"\x01" + struct.pack("<HH", frames, len(body)) + body


def lv2_restore_saved(patches=(), chunk=True):
    return (b"\x00\x01" + bytes([len(patches)]) + b"".join(struct.pack("<HB", o, b) for o, b in patches) +
            (b"\x00" if chunk else b"\x01"))


def lv2_restore_raw(blob, chunk=True):
    return b"\x00\x00" + struct.pack("<H", len(blob)) + blob + (b"\x00" if chunk else b"\x01")


LV2_SAVE, LV2_TOGGLE, LV2_NEW = b"\x02", b"\x04", b"\x05"


def lv2_port(port, value):
    return b"\x03" + struct.pack("<Bf", port, value)


PLAY = lv2_run(512, lv2_midi(0, 0x90, 60, 100) + lv2_position(0, [lv2_property(BPM, FLOAT, struct.pack("<f", 120)),
                                                                  lv2_property(SPEED, FLOAT, struct.pack("<f", 1))]))
write("lv2_state", "play-save-restore.bin",
      PLAY + LV2_SAVE + lv2_restore_saved() + lv2_run(256, b"") + lv2_port(13, 0.0) + LV2_TOGGLE + LV2_TOGGLE +
      lv2_run(64, lv2_midi(3, 0x80, 60, 0)) + LV2_NEW + lv2_run(100, b""))
# Damaged banks: tag, version, program count, a value that is no number, the current program.
nan_at = 20 + 5 * (24 + 4 * 29) + 24 + 8
write("lv2_state", "damaged-banks.bin",
      lv2_restore_saved([(0, ord("X"))]) + lv2_restore_saved([(4, 2)]) + lv2_restore_saved([(8, 255)]) +
      lv2_restore_saved([(nan_at, 0), (nan_at + 1, 0), (nan_at + 2, 0xC0), (nan_at + 3, 0x7F)]) +
      lv2_restore_saved([(16, 0), (17, 1)]) + lv2_restore_saved(chunk=False) + lv2_restore_raw(b"BKLB\x01") +
      lv2_restore_raw(b"") + PLAY + LV2_SAVE)
# A 0-frame run whose position and notes are due at frame 5000.
write("lv2_state", "zero-frames-position-at-5000.bin",
      lv2_run(0, lv2_midi(5000, 0x90, 64, 90) + lv2_position(5000, [lv2_property(BPM, DOUBLE, struct.pack("<d", 90))])) +
      lv2_run(512, b""))
# 600 note-offs at one frame, more than one list holds.
write("lv2_state", "600-events-at-one-frame.bin",
      PLAY + lv2_run(512, b"".join(lv2_midi(511, 0x80, k % 128, 0) for k in range(600))) + lv2_run(512, b""))
# Sizes that lie: a cut-off final event header, a MIDI body of 0xFFFFFFFF bytes, position objects
# of size 0, 4 and past the sequence, a property cut off by its object's end.
write("lv2_state", "event-sizes-that-lie.bin",
      lv2_run(64, lv2_midi(0, 0x90, 60, 100) + b"\x00" * 12) +
      lv2_run(64, lv2_event(0, MIDI, b"\x90\x3c\x64", size=0xFFFFFFFF)) +
      lv2_run(64, lv2_event(0, OBJECT, b"")) + lv2_run(64, lv2_event(0, OBJECT, struct.pack("<I", POSITION))) +
      lv2_run(64, lv2_position(0, [lv2_property(BPM, FLOAT, struct.pack("<f", 120))], size=4096)) +
      lv2_run(64, lv2_position(0, [lv2_property(BEAT, DOUBLE, struct.pack("<d", 2))], size=8 + 16 + 4)))
# Time signatures and tempos no int holds.
write("lv2_state", "absurd-time-signatures.bin",
      PLAY + lv2_port(18, 1.0) +
      lv2_run(512, lv2_position(0, [lv2_property(BEATS_PER_BAR, DOUBLE, struct.pack("<d", 2.0 ** 31)),
                                    lv2_property(BEAT_UNIT, DOUBLE, struct.pack("<d", 1e300))])) +
      lv2_run(512, lv2_position(0, [lv2_property(BEATS_PER_BAR, FLOAT, struct.pack("<f", 1e38)),
                                    lv2_property(BEAT_UNIT, FLOAT, struct.pack("<f", 1e38)),
                                    lv2_property(BPM, DOUBLE, struct.pack("<d", math.inf)),
                                    lv2_property(BAR, LONG, struct.pack("<q", 2 ** 63 - 1))])) +
      lv2_run(512, b""))

# --- CLAP state streams -----------------------------------------------------------------------
BANK_SIZE = 20 + 256 * (24 + 4 * 29)


def patched_bank(step=0, moved=0, patches=()):
    """A known bank, its length moved and bytes patched at exact offsets of the stream."""
    size = BANK_SIZE + moved
    data = struct.pack("<BBh", step, 0, moved)
    for offset, byte in patches:
        unit = (offset * 65536 + size - 1) // size  # the fuzzer's offset unit is size / 65536
        assert unit * size // 65536 == offset
        data += struct.pack("<HB", unit, byte)
    return data


def raw_stream(step, data):
    return struct.pack("<BB", step, 1) + data


NAN_BYTES = struct.pack("<f", math.nan)
write("clap_state", "whole-bank.bin", patched_bank())
write("clap_state", "whole-bank-seven-bytes-a-read.bin", patched_bank(step=7))
write("clap_state", "a-byte-short.bin", patched_bank(moved=-1))
write("clap_state", "a-byte-long.bin", patched_bank(moved=1))
write("clap_state", "another-tag.bin", patched_bank(patches=[(0, ord("X"))]))
write("clap_state", "another-version.bin", patched_bank(patches=[(4, 2)]))
write("clap_state", "current-program-300.bin", patched_bank(patches=[(16, 0x2C), (17, 0x01)]))
write("clap_state", "value-not-a-number.bin",
      patched_bank(patches=[(20 + 24 + i, b) for i, b in enumerate(NAN_BYTES)]))
write("clap_state", "value-above-one.bin",
      patched_bank(patches=[(20 + 24 + i, b) for i, b in enumerate(struct.pack("<f", 7.5))]))
write("clap_state", "name-without-terminator.bin", patched_bank(patches=[(20 + i, 0x41) for i in range(24)]))
write("clap_state", "header-only.bin", raw_stream(0, b"BKLB" + struct.pack("<IIII", 1, 256, 29, 0)))
write("clap_state", "empty.bin", raw_stream(1, b""))


# --- VST 3 state -------------------------------------------------------------------------------
def vst3_bank(current=0, programs=256, params=29, version=1, value=0.5):
    """A bank stream: "BKLB", version, counts, current program, then names and values."""
    body = b"".join(("Seed %d" % k).encode().ljust(24, b"\0") + struct.pack("<%df" % params, *[value] * params)
                    for k in range(programs))
    return b"BKLB" + struct.pack("<IIII", version, programs, params, current) + body


def vst3_whole(stream, chunk=0):
    return bytes([0, chunk]) + stream


def vst3_changed(length_change, patches, chunk=0):
    """The instance's own bank with bytes changed: (offset, byte) pairs."""
    return bytes([1, chunk]) + struct.pack("<h", length_change) + b"".join(struct.pack("<HB", o, b) for o, b in patches)


write("vst3_state", "whole-bank.bin", vst3_whole(vst3_bank(current=7)))
write("vst3_state", "whole-bank-in-pieces.bin", vst3_whole(vst3_bank(current=255, value=2.0), chunk=7))
write("vst3_state", "header-only.bin", vst3_whole(vst3_bank()[:20]))
write("vst3_state", "wrong-counts.bin", vst3_whole(vst3_bank(programs=128, params=29)))
write("vst3_state", "own-bank-unchanged.bin", vst3_changed(0, []))
write("vst3_state", "own-bank-value-nan.bin", vst3_changed(0, [(20 + 24 + 3, 0x7F), (20 + 24 + 2, 0xC0)]))
write("vst3_state", "own-bank-name-unterminated.bin", vst3_changed(0, [(20 + k, 0x41) for k in range(24)]))
write("vst3_state", "own-bank-cut.bin", vst3_changed(-1, []))
write("vst3_state", "own-bank-longer.bin", vst3_changed(9, [(16, 3)], chunk=200))

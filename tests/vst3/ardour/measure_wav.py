#!/usr/bin/env python3
"""measure_wav.py FILE FROM TO: prints the frequency (Hz, from rising zero crossings) and the peak
level of the left channel between FROM and TO seconds. Reads PCM 16/24/32-bit and 32-bit float."""
import struct
import sys


def read_wav(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit("not a WAV file: " + path)
    pos, fmt, frames = 12, None, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
            if fmt[0] == 0xFFFE and size >= 26:  # extensible: the sub-format's code
                fmt = (struct.unpack("<H", body[24:26])[0],) + fmt[1:]
        elif tag == b"data":
            frames = body
        pos += 8 + size + (size & 1)
    kind, channels, rate, _, align, bits = fmt
    step = align
    left = []
    for i in range(0, len(frames) - step + 1, step):
        b = frames[i:i + bits // 8]
        if kind == 3:
            left.append(struct.unpack("<f", b)[0])
        elif bits == 16:
            left.append(struct.unpack("<h", b)[0] / 32768.0)
        elif bits == 24:
            left.append(int.from_bytes(b, "little", signed=True) / 8388608.0)
        else:
            left.append(struct.unpack("<i", b)[0] / 2147483648.0)
    return rate, left


def main():
    rate, left = read_wav(sys.argv[1])
    part = left[int(float(sys.argv[2]) * rate):int(float(sys.argv[3]) * rate)]
    rising = [i + a / (a - b) for i, (a, b) in enumerate(zip(part, part[1:])) if a < 0 <= b and a != b]
    peak = max((abs(x) for x in part), default=0.0)
    if len(rising) < 2:
        print("0 %.6f" % peak)
        return
    print("%.3f %.6f" % ((len(rising) - 1) * rate / (rising[-1] - rising[0]), peak))


main()

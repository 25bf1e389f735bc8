#!/usr/bin/env python3
"""Writes the probe's picture and sound: a PNG with a ring on a gradient, and a short WAV chime."""
import math
import struct
import sys
import wave
import zlib
from pathlib import Path


def png(path: Path, size: int = 96) -> None:
    rows = bytearray()
    centre = (size - 1) / 2
    for y in range(size):
        rows.append(0)  # no filter
        for x in range(size):
            ring = abs(math.hypot(x - centre, y - centre) - size * 0.35) < size * 0.08
            if ring:
                rows += bytes((255, 210, 60, 255))
            else:
                rows += bytes((40 + x * 120 // size, 60, 120 + y * 120 // size, 255))

    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                     chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def wav(path: Path, rate: int = 44100, seconds: float = 0.6) -> None:
    frames = bytearray()
    for i in range(int(rate * seconds)):
        t = i / rate
        sample = 0.5 * math.exp(-4 * t) * (math.sin(2 * math.pi * 660 * t) + 0.5 * math.sin(2 * math.pi * 990 * t))
        frames += struct.pack("<h", int(max(-1.0, min(1.0, sample)) * 32767))
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(bytes(frames))


if __name__ == "__main__":
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    png(folder / "probe.png")
    wav(folder / "chime.wav")

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes copy.wav, Karvo's copy sound: two short rising sine blips with soft edges."""
import math
import struct
import wave
from pathlib import Path

RATE = 44100


def blip(freq, seconds, peak):
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        t = i / RATE
        attack = min(1.0, t / 0.004)          # 4 ms fade-in, no click
        decay = math.exp(-t * 38.0)           # quick exponential fall
        tone = math.sin(2 * math.pi * freq * t) + 0.25 * math.sin(4 * math.pi * freq * t)
        out.append(peak * attack * decay * tone / 1.25)
    return out


def main():
    samples = blip(1046.5, 0.055, 0.45) + blip(1568.0, 0.11, 0.40)
    # Fade the last 5 ms to zero so the end does not click either.
    tail = int(RATE * 0.005)
    for i in range(tail):
        samples[-1 - i] *= i / tail
    frames = b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples)
    with wave.open(str(Path(__file__).with_name("copy.wav")), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Writes a DGN version 7 drawing of N elements (lines, line strings, texts and arcs on levels
1-63 with varied symbology) for the reading and checking figures of bench/dgn7-read.sh.
Usage: bench/dgn7-large.py OUT.dgn [N]"""
import struct, sys

def word(v): return struct.pack('<H', v & 0xFFFF)
def int32(v):
    u = v & 0xFFFFFFFF
    return word(u >> 16) + word(u)
def rng(v): return int32((v & 0xFFFFFFFF) ^ 0x80000000)
def dfloat(v):
    import math
    if v == 0: return b'\0' * 8
    m, x = math.frexp(abs(v))
    bits = ((1 << 63) if v < 0 else 0) | ((x + 128) << 55) | (int(m * (1 << 56)) & ((1 << 55) - 1))
    return b''.join(word(bits >> s) for s in (48, 32, 16, 0))

def element(etype, level, colour, weight, style, lo, hi, data):
    body = bytearray(36) + data
    if len(body) % 2: body += b'\0'
    body[0] = level; body[1] = etype
    body[2:4] = word(len(body) // 2 - 2)
    body[4:28] = rng(lo[0]) + rng(lo[1]) + rng(0) + rng(hi[0]) + rng(hi[1]) + rng(0)
    body[30:32] = word((len(body) - 32) // 2)
    body[34] = (weight << 3) | style; body[35] = colour
    return bytes(body)

def tcb():
    t = bytearray(1536)
    t[0] = 0x08; t[1] = 9; t[2:4] = word(766)
    t[1112:1116] = int32(1000); t[1116:1120] = int32(10)
    t[1120:1122] = b'm\0'; t[1122:1124] = b'mm'; t[1214] = 0x10
    for i in range(3): t[1240 + 8 * i:1248 + 8 * i] = dfloat(0)
    return bytes(t)

out, n = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
with open(out, 'wb') as f:
    f.write(tcb())
    for i in range(n):
        x, y, lv, c, w, s = (i % 1000) * 1000, (i // 1000) * 1000, 1 + i % 63, i % 256, i % 16, i % 8
        k = i % 4
        if k == 0:
            d = int32(x) + int32(y) + int32(x + 500) + int32(y + 700)
            f.write(element(3, lv, c, w, s, (x, y), (x + 500, y + 700), d))
        elif k == 1:
            pts = [(x, y), (x + 300, y), (x + 300, y + 300), (x + 600, y + 100)]
            d = word(len(pts)) + b''.join(int32(a) + int32(b) for a, b in pts)
            f.write(element(4, lv, c, w, s, (x, y), (x + 600, y + 300), d))
        elif k == 2:
            txt = ('KERB %d' % i).encode()
            d = bytes([3, 7]) + int32(83333) + int32(83333) + int32(0) + int32(x) + int32(y) + bytes([len(txt), 0]) + txt
            f.write(element(17, lv, c, w, s, (x, y), (x + 500, y + 500), d))
        else:
            d = int32(0) + int32(32400000) + dfloat(250) + dfloat(250) + int32(0) + dfloat(x) + dfloat(y)
            f.write(element(16, lv, c, w, s, (x - 250, y - 250), (x + 250, y + 250), d))
    f.write(b'\xff\xff')

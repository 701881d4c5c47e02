#!/usr/bin/env python3
"""Checks an xwd screenshot of the Orvandel window: the colour covering most
of the picture must be a colour the desktop colour of setup.ini (line 13)
can show: its 16-colour EGA/VGA entry, or black/white in the two-colour
modes. usage: check_xwd.py SHOT.xwd SETUP.INI"""
import struct
import sys
from collections import Counter

EGA = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
       (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
       (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)]


def read_xwd(path):
    data = open(path, 'rb').read()
    fields = struct.unpack('>25I', data[:100])
    header_size, _, fmt, _, width, height = fields[:6]
    byte_order, bpp, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14:17]
    ncolors = fields[19]
    if fmt != 2 or bpp not in (24, 32):
        sys.exit('check_xwd: unsupported xwd format %d, %d bits per pixel' % (fmt, bpp))
    offset = header_size + ncolors * 12
    step = bpp // 8
    order = '<' if byte_order == 0 else '>'

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
    pixels = []
    for y in range(0, height, 2):
        row = data[offset + y * bytes_per_line: offset + (y + 1) * bytes_per_line]
        for x in range(0, width, 2):
            raw = row[x * step: x * step + step]
            v = struct.unpack(order + 'I', raw if step == 4 else raw + b'\0')[0]
            pixels.append(((v & red_mask) >> rs, (v & green_mask) >> gs, (v & blue_mask) >> bs))
    return width, height, pixels


def desktop_colours(setup):
    try:
        lines = open(setup, 'rb').read().replace(b'\r', b'').split(b'\n')
        colour = int(lines[12].strip() or b'0') & 0xFF
    except (OSError, ValueError, IndexError):
        colour = 255  # the default desktop colour
    return {EGA[colour & 15], EGA[15] if colour & 1 else EGA[0]}, colour


def main():
    width, height, pixels = read_xwd(sys.argv[1])
    wanted, colour = desktop_colours(sys.argv[2])
    counts = Counter(pixels)
    top, n = counts.most_common(1)[0]
    share = n / len(pixels)
    print('check_xwd: %dx%d window, most common colour %s (%.0f%%), desktop colour %d -> %s'
          % (width, height, top, share * 100, colour, sorted(wanted)))
    if top not in wanted:
        sys.exit('check_xwd: the desktop colour is not what the window shows')
    if share < 0.25:
        sys.exit('check_xwd: the desktop colour covers too little of the window')


main()

#!/usr/bin/env python3
"""Asserts pixel colours of an xwd screenshot (the real window's tests).
usage: xwd_pixels.py SHOT.xwd NAME=X,Y,RRGGBB[/RRGGBB...] ...
A leading ! on the colour list turns it round: the pixel must not be any of
them. Exits 1 naming the first pixel that does not match."""
import struct
import sys


def read_xwd(path):
    data = open(path, 'rb').read()
    fields = struct.unpack('>25I', data[:100])
    header_size, _, fmt, _, width, height = fields[:6]
    byte_order, bpp, bytes_per_line = fields[7], fields[11], fields[12]
    masks = fields[14:17]
    ncolors = fields[19]
    if fmt != 2 or bpp not in (24, 32):
        sys.exit('xwd_pixels: unsupported xwd format %d, %d bits per pixel' % (fmt, bpp))
    offset = header_size + ncolors * 12
    step = bpp // 8
    order = '<' if byte_order == 0 else '>'

    def pixel(x, y):
        at = offset + y * bytes_per_line + x * step
        raw = data[at:at + step]
        v = struct.unpack(order + 'I', raw if step == 4 else raw + b'\0')[0]
        return tuple((v & m) >> ((m & -m).bit_length() - 1) for m in masks)

    return width, height, pixel


def main():
    width, height, pixel = read_xwd(sys.argv[1])
    for check in sys.argv[2:]:
        name, point = check.split('=', 1)
        x, y, colours = point.split(',', 2)
        negate = colours.startswith('!')
        wanted = {tuple(int(c[i:i + 2], 16) for i in (0, 2, 4))
                  for c in colours.lstrip('!').split('/')}
        x, y = int(x), int(y)
        if not (0 <= x < width and 0 <= y < height):
            sys.exit('xwd_pixels: %s (%d, %d) lies outside the %dx%d shot' % (name, x, y, width, height))
        got = pixel(x, y)
        if (got in wanted) == negate:
            sys.exit('xwd_pixels: %s at (%d, %d) is %02x%02x%02x, wanted %s%s'
                     % (name, x, y, got[0], got[1], got[2], 'none of ' if negate else '',
                        ' or '.join('%02x%02x%02x' % c for c in sorted(wanted))))
    print('xwd_pixels: %d checks hold in %s' % (len(sys.argv) - 2, sys.argv[1]))


main()

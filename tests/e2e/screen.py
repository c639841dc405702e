"""Screen grabs of the X display (through xwd) as RGB images, PNG reading and writing, and
the search for a known picture on the screen."""

import struct
import subprocess
import zlib


class Image:
    def __init__(self, width, height, rgb):
        self.width = width
        self.height = height
        self.rgb = rgb  # bytes, 3 per pixel, rows top to bottom

    def pixel(self, x, y):
        at = 3 * (y * self.width + x)
        return tuple(self.rgb[at:at + 3])

    def colours(self, rect):
        """The set of colours inside rect (x, y, width, height), clipped to the image."""
        x0, y0, x1, y1 = self._clip(rect)
        found = set()
        for y in range(y0, y1):
            row = self.rgb[3 * (y * self.width + x0):3 * (y * self.width + x1)]
            found.update(row[i:i + 3] for i in range(0, len(row), 3))
        return found

    def _clip(self, rect):
        x, y, w, h = rect
        return (max(x, 0), max(y, 0), min(x + w, self.width), min(y + h, self.height))

    def save_png(self, path):
        rows = b"".join(b"\0" + self.rgb[y * 3 * self.width:(y + 1) * 3 * self.width]
                        for y in range(self.height))
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(_chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height,
                                                8, 2, 0, 0, 0)))
            f.write(_chunk(b"IDAT", zlib.compress(rows, 6)))
            f.write(_chunk(b"IEND", b""))


def _chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data
            + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def grab(display, attempts=3, window="root"):
    """The whole screen of `display`, or one window's contents when `window` is its id. xwd
    now and then fails when a window goes away while it reads the screen; it is asked again, a
    few times at most."""
    which = ["-root"] if window == "root" else ["-id", str(window)]
    for attempt in range(attempts):
        done = subprocess.run(["xwd", *which, "-silent", "-display", display],
                              capture_output=True, timeout=10)
        if done.returncode == 0:
            return parse_xwd(done.stdout)
    raise OSError("xwd failed %d times: %s" % (attempts, done.stderr.decode(errors="replace")))


def parse_xwd(raw):
    fields = struct.unpack(">25I", raw[:100])
    header_size, version, pixmap_format, depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks = fields[14:17]
    ncolors = fields[19]
    if version != 7 or pixmap_format != 2 or bits_per_pixel not in (24, 32) or depth != 24:
        raise ValueError("unexpected xwd image: version %d format %d depth %d bpp %d"
                         % (version, pixmap_format, depth, bits_per_pixel))
    if masks != (0xFF0000, 0xFF00, 0xFF):
        raise ValueError("unexpected colour masks %r" % (masks,))
    data = raw[header_size + 12 * ncolors:]
    # Pixels 0x(00)RRGGBB of 3 or 4 bytes in the file's byte order.
    step = bits_per_pixel // 8
    r, g, b = (2, 1, 0) if byte_order == 0 else (step - 3, step - 2, step - 1)
    rgb = bytearray(3 * width * height)
    for y in range(height):
        line = data[y * bytes_per_line:y * bytes_per_line + step * width]
        out = memoryview(rgb)[3 * width * y:3 * width * (y + 1)]
        out[0::3] = line[r::step]
        out[1::3] = line[g::step]
        out[2::3] = line[b::step]
    return Image(width, height, bytes(rgb))


def read_png_rgba(path):
    """(width, height, rows of (r, g, b, a)) of an 8-bit RGBA, non-interlaced PNG."""
    with open(path, "rb") as f:
        raw = f.read()
    at, idat, header = 8, b"", None
    while at < len(raw):
        (length,) = struct.unpack(">I", raw[at:at + 4])
        kind, body = raw[at + 4:at + 8], raw[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, bit_depth, colour_type, _, _, interlace = header
    if (bit_depth, colour_type, interlace) != (8, 6, 0):
        raise ValueError("%s: only 8-bit RGBA without interlace is read" % path)
    data = zlib.decompress(idat)
    stride, bpp = 4 * width, 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = data[y * (stride + 1)]
        line = bytearray(data[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = previous[i]
            corner = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + pred) & 0xFF
        rows.append([tuple(line[i:i + 4]) for i in range(0, stride, 4)])
        previous = line
    return width, height, rows


def find_picture(image, rect, png_path):
    """The screen position where the picture's opaque pixels all appear, searched inside rect;
    None when it is nowhere there."""
    width, height, rows = read_png_rgba(png_path)
    opaque = [(x, y, px[:3]) for y, row in enumerate(rows) for x, px in enumerate(row)
              if px[3] == 255]
    if not opaque:
        raise ValueError("%s has no opaque pixel" % png_path)
    ax, ay, anchor = opaque[len(opaque) // 2]
    x0, y0, x1, y1 = image._clip(rect)
    for y in range(y0, y1 - height + 1):
        for x in range(x0, x1 - width + 1):
            if image.pixel(x + ax, y + ay) != anchor:
                continue
            if all(image.pixel(x + px, y + py) == c for px, py, c in opaque):
                return x, y
    return None

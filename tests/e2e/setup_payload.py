#!/usr/bin/env python3
"""The setup program's payload as the end-to-end suite reads and writes it, counting back from the
end of the file: entries of data, a 40-byte name behind CR bytes and a 10-digit length behind
"0" characters; then the trailer: a 5-byte count behind CR bytes, the welcome text and the
install path in 256 bytes each behind TAB bytes, CR LF."""


class PayloadError(Exception):
    pass


def field(raw, pad):
    return raw.lstrip(pad)


def read(data):
    """(template bytes, [(name, data)] in written order, welcome, install path)."""
    if len(data) < 519 or data[-2:] != b"\r\n":
        raise PayloadError("no trailer")
    end = len(data)
    count_field = data[end - 519:end - 514]
    if not count_field.lstrip(b"\r").isdigit():
        raise PayloadError("count field %r" % count_field)
    count = int(count_field.lstrip(b"\r"))
    welcome = field(data[end - 514:end - 258], b"\t")
    install_path = field(data[end - 258:end - 2], b"\t")
    entries = []
    p = end - 519
    for _ in range(count):
        length_field = data[p - 10:p]
        if not length_field.isdigit():
            raise PayloadError("length field %r" % length_field)
        length = int(length_field)
        name = field(data[p - 50:p - 10], b"\r")
        if p - 50 - length < 0:
            raise PayloadError("entry %r runs past the start" % name)
        entries.insert(0, (name.decode("utf-8"), data[p - 50 - length:p - 50]))
        p -= 50 + length
    return data[:p], entries, welcome, install_path


def write(template, entries, welcome=b"", install_path=b""):
    """The bytes of a setup program: the template, then [(name, data)] in that order and the
    trailer."""
    out = [template]
    for name, data in entries:
        out += [data, name.encode("utf-8").rjust(40, b"\r"), b"%010d" % len(data)]
    out += [str(len(entries)).encode().rjust(5, b"\r"), welcome.rjust(256, b"\t"),
            install_path.rjust(256, b"\t"), b"\r\n"]
    return b"".join(out)

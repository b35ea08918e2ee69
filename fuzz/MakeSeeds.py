#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/: small valid inputs of
every format and variant the readers take, so the fuzzer starts past the signatures. Pictures
come from ImageMagick's convert; the containers, streams and texts are built here.
Run from anywhere: ./fuzz/MakeSeeds.py (the files are kept in the repository; -strip keeps
convert's time stamps out, so a second run writes the same bytes)."""
import os
import shutil
import struct
import subprocess
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def out(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def magick(work, args, name):
    path = os.path.join(work, name)
    subprocess.run(["convert"] + args + ["-strip", path], check=True)
    with open(path, "rb") as f:
        return f.read()


# A 6 x 4 picture with colours, and one with transparency.
SOURCE = ["-size", "6x4", "gradient:red-blue"]
ALPHA = ["-size", "6x4", "gradient:red-blue", "-alpha", "set", "-channel", "A", "-evaluate", "set", "50%",
         "+channel"]


def pictures(work):
    png = {
        "grey1.png": SOURCE + ["-colorspace", "Gray", "-depth", "1", "-define", "png:color-type=0"],
        "grey8.png": SOURCE + ["-colorspace", "Gray", "-depth", "8", "-define", "png:color-type=0"],
        "grey16.png": SOURCE + ["-colorspace", "Gray", "-depth", "16", "-define", "png:color-type=0"],
        "grey-alpha.png": ALPHA + ["-colorspace", "Gray", "-define", "png:color-type=4"],
        "palette.png": SOURCE + ["-colors", "4", "PNG8:"],
        "rgb.png": SOURCE + ["PNG24:"],
        "rgba.png": ALPHA + ["PNG32:"],
        "rgb16.png": SOURCE + ["PNG48:"],
        "rgba16.png": ALPHA + ["PNG64:"],
        "interlaced.png": SOURCE + ["-interlace", "PNG", "PNG24:"],
    }
    jpeg = {
        "baseline.jpg": SOURCE + ["-quality", "80"],
        "grey.jpg": SOURCE + ["-colorspace", "Gray"],
        "progressive.jpg": SOURCE + ["-interlace", "JPEG"],
        "sampling444.jpg": SOURCE + ["-sampling-factor", "1x1"],
    }
    bmp = {
        "mono.bmp": SOURCE + ["-monochrome", "BMP3:"],
        "four-bit.bmp": SOURCE + ["-colors", "16", "-type", "Palette", "BMP3:"],
        "eight-bit.bmp": SOURCE + ["-colors", "200", "-type", "Palette", "BMP3:"],
        "rle8.bmp": SOURCE + ["-colors", "200", "-type", "Palette", "-compress", "RLE", "BMP3:"],
        "rgb24.bmp": SOURCE + ["-type", "TrueColor", "BMP3:"],
        "core-header.bmp": SOURCE + ["-type", "TrueColor", "BMP2:"],
        "rgba32.bmp": ALPHA + ["-type", "TrueColorAlpha", "BMP:"],
    }
    pcx = {
        "palette.pcx": SOURCE + ["-colors", "200", "-type", "Palette"],
        "truecolour.pcx": SOURCE + ["-type", "TrueColor"],
    }
    made = {}
    for target, table in (("png", png), ("jpeg", jpeg), ("bmp", bmp), ("pcx", pcx)):
        for name, args in table.items():
            prefix = args[-1] if args[-1].endswith(":") else ""
            plain = args[:-1] if prefix else args
            try:
                data = magick(work, plain, name) if not prefix else magick_prefixed(work, plain, prefix, name)
            except subprocess.CalledProcessError:
                continue
            out(target, name, data)
            made[(target, name)] = data
    # RLE4 and 32-bit plain rows with an all-zero fourth byte, written by hand.
    def dib(width, height, bits, compression, colours, pixels):
        header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(pixels), 3780, 3780,
                             colours, 0)
        table = b"".join(struct.pack("<BBBB", 40 * k % 256, 90 * k % 256, 255 - 16 * k, 0) for k in range(colours))
        body = header + table + pixels
        return b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, 14 + 40 + 4 * colours) + body
    rle4 = bytes([4, 0x12, 0, 0, 0, 3, 0x45, 0x60, 0, 0, 0, 2, 1, 0, 2, 0x77, 0, 1])
    out("bmp", "rle4.bmp", dib(4, 3, 4, 2, 16, rle4))
    # Runs that end at the row's last pixel (convert's own RLE8 runs cover the row padding too).
    rle8 = bytes([3, 7, 0, 0, 0, 3, 1, 2, 9, 0, 0, 0, 0, 2, 1, 0, 1, 5, 0, 1])
    out("bmp", "rle8-rows.bmp", dib(4, 3, 8, 1, 16, rle8))
    out("bmp", "rgb32-no-alpha.bmp", dib(2, 2, 32, 0, 0, bytes([1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0])))
    masks = struct.pack("<III", 0xFF0000, 0xFF00, 0xFF)
    rows = bytes([1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0])
    header = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 32, 3, len(rows), 3780, 3780, 0, 0)
    out("bmp", "bitfields32.bmp", b"BM" + struct.pack("<IHHI", 14 + 40 + 12 + len(rows), 0, 0, 66) + header + masks + rows)
    # PCX pictures of fewer bits per pixel, which the reader refuses clearly.
    for name, bits, planes in (("mono.pcx", 1, 1), ("sixteen-colours.pcx", 1, 4), ("four-bit.pcx", 4, 1)):
        out("pcx", name, pcx_header(6, 4, bits, planes, 1) + bytes([0xC4, 0xAA]) * 8)
    return made


def pcx_header(width, height, bits, planes, bytes_per_line, encoding=1, version=5):
    h = bytearray(128)
    h[0], h[1], h[2], h[3] = 10, version, encoding, bits
    struct.pack_into("<HHHH", h, 4, 0, 0, width - 1, height - 1)
    h[65] = planes
    struct.pack_into("<H", h, 66, bytes_per_line)
    return bytes(h)


def magick_prefixed(work, args, prefix, name):
    path = os.path.join(work, name)
    subprocess.run(["convert"] + args + ["-strip", prefix + path], check=True)
    with open(path, "rb") as f:
        return f.read()


def stream_string(text):
    # The count of UTF-16 units, then that many bytes of the UTF-16LE text.
    wide = text.encode("utf-16-le")
    n = len(wide) // 2
    return struct.pack("<i", n) + wide[:n]


def image_stream(name, width, height, pixels):
    return stream_string(name) + struct.pack("<ii", width, height) + pixels


def link_stream(name, rect):
    return stream_string(name) + struct.pack("<iiii", *rect)


def containers(pictures_made):
    def container(entries):
        directory = 12 + sum(14 + len(n.encode()) for _, n, _ in entries)
        head = b"NYXRSRC1" + struct.pack("<I", len(entries))
        offset = directory
        body = b""
        for kind, name, data in entries:
            head += struct.pack("<IH", kind, len(name.encode())) + name.encode() + struct.pack("<II", offset, len(data))
            offset += len(data)
            body += data
        return head + body
    bitmap = pictures_made.get(("bmp", "rgb24.bmp"), b"BM")[14:]
    form = b"object Form1: TFuzzForm\nend\n"
    out("resources", "empty.res", container([]))
    out("resources", "bitmap-and-form.res", container([(2, "LOGO", bitmap), (10, "TFORM1", form)]))
    out("resources", "empty-entry.res", container([(10, "NOTHING", b"")]))


def formfiles(pictures_made):
    png = pictures_made.get(("png", "rgb.png"), b"")
    picture = bytes([10]) + b"TPngImage" + struct.pack("<I", len(png)) + png
    hexed = "".join("%02X" % b for b in picture)
    lines = "\n".join("      " + hexed[i:i + 64] for i in range(0, len(hexed), 64))
    every = (
        "object Form1: TFuzzForm\n"
        "  object Item1: TFuzzItem\n"
        "    Count = -12\n"
        "    Text = 'It''s'#13#10'two lines' + ' joined'\n"
        "    Flag = True\n"
        "    Styles = [fsBold, fsItalic]\n"
        "    Pen = psDash\n"
        "    Color = clWindow\n"
        "    Ratio = 0.125\n"
        "    Next = Item2\n"
        "    OnEvent = Click\n"
        "    Font.Size = 12\n"
        "    Font.Name = 'Arial'\n"
        "    Lines.Strings = (\n"
        "      'one'\n"
        "      'two')\n"
        "    Picture.Data = {\n" + lines + "}\n"
        "  end\n"
        "  object Item2: TFuzzItem\n"
        "    Color = $00FF8000\n"
        "    Next = Item1\n"
        "  end\n"
        "end\n")
    out("formfile", "every-property.dfm", every.encode())
    out("formfile", "empty.dfm", b"object Form1: TFuzzForm\nend\n")
    out("formfile", "nested.dfm", b"object Form1: TFuzzForm\n  object A: TFuzzItem\n    Count = 1\n  end\n"
                                  b"  object B: TFuzzItem\n    Text = 'b'\n  end\nend\n")


def streams():
    pixels = bytes(range(16))
    out("fxstream", "image-and-link.nfxb", image_stream("Pic", 2, 2, pixels) + link_stream("Part", (0, 0, 1, 2)))
    out("fxstream", "bottom-up.nfxb", image_stream("", 2, -2, pixels))
    out("fxstream", "empty.nfxb", image_stream("", 0, 0, b""))
    out("bitmaplink", "link.bin", link_stream("Button", (1, 1, 5, 4)))
    out("bitmaplink", "outside.bin", link_stream("", (-3, 2, 40, 7)))
    out("bitmaplink", "short.bin", link_stream("Cut", (2, 2, 3, 3))[:-6])
    out("streamstring", "ascii.bin", stream_string("Hello"))
    out("streamstring", "accents.bin", stream_string("Gr\u00fc\u00dfe"))
    out("streamstring", "empty.bin", stream_string(""))
    out("streamstring", "offset.bin", b"\x02\x00" + stream_string("at two"))
    for name, text in (("plain", "1,2,3,4"), ("blanks", " 10 20 30 40 "), ("brackets", "(-5;6=7:8)"),
                       ("short", "1,2,3"), ("words", "left,top,right,bottom"), ("big", "2147483647,-2147483648,0,1")):
        out("strtorect", name + ".txt", text.encode())


def xsettings():
    """The desktop's X settings property: byte order, serial, count, then typed settings."""
    def pad(b):
        return b + bytes(-len(b) % 4)
    def setting(kind, name, value):
        return struct.pack("<BxH", kind, len(name)) + pad(name.encode()) + struct.pack("<I", 7) + value
    integer = lambda v: struct.pack("<i", v)
    text = lambda t: struct.pack("<I", len(t)) + pad(t.encode())
    colour = struct.pack("<HHHH", 0xFFFF, 0x8000, 0, 0xFFFF)
    def prop(settings):
        return struct.pack("<BxxxII", 0, 3, len(settings)) + b"".join(settings)
    out("xsettings", "animations-off.bin", prop([setting(0, "Gtk/EnableAnimations", integer(0))]))
    out("xsettings", "mixed.bin", prop([setting(1, "Net/ThemeName", text("Adwaita")),
                                        setting(2, "Gtk/Colour", colour),
                                        setting(0, "Gtk/EnableAnimations", integer(1))]))
    big = struct.pack(">BxxxII", 1, 3, 1) + struct.pack(">BxH", 0, 20) + b"Gtk/EnableAnimations" + \
        struct.pack(">I", 7) + struct.pack(">i", 1)
    out("xsettings", "big-endian.bin", big)


def regions(pictures_made):
    for (target, name), data in sorted(pictures_made.items()):
        kind = {"bmp": 0, "png": 1, "jpeg": 2}.get(target)
        if kind is None or name not in ("rgb24.bmp", "eight-bit.bmp", "rgba.png", "palette.png", "baseline.jpg"):
            continue
        out("region", name, bytes([kind, 6, 4, 3 if kind == 0 else 4]) + data)


def regressions():
    """The hostile inputs of the readers' regression tests: each must be refused cheaply."""
    def reg(target, name, data):
        folder = os.path.join(os.path.dirname(ROOT), "regressions", target)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    # A 60-byte RLE bitmap and an uncompressed one without rows, both claiming huge pictures.
    rle = struct.pack("<IiiHHIIiiII", 40, 16384, 16384, 1, 8, 1, 0, 0, 0, 1, 0) + bytes(4) + bytes([0, 1])
    reg("bmp", "huge-rle8.bmp", b"BM" + struct.pack("<IHHI", 14 + len(rle), 0, 0, 14 + 44) + rle)
    raw = struct.pack("<IiiHHIIiiII", 40, 8000, 8000, 1, 8, 0, 0, 0, 0, 1, 0) + bytes(4)
    reg("bmp", "rows-missing.bmp", b"BM" + struct.pack("<IHHI", 14 + len(raw), 0, 0, 14 + 44) + raw)
    # A 128-byte PCX of 16384 x 16384 pixels.
    reg("pcx", "huge.pcx", pcx_header(16384, 16384, 8, 1, 16384))
    # Resource entries on the same bytes, and one inside the directory.
    def container(entries, data):
        head = b"NYXRSRC1" + struct.pack("<I", len(entries))
        for kind, name, offset, size in entries:
            head += struct.pack("<IH", kind, len(name)) + name.encode() + struct.pack("<II", offset, size)
        return head + data
    directory = 12 + 64 * 16
    shared = [(10, "R%02d" % i, directory, 1024) for i in range(64)]
    reg("resources", "shared-bytes.res", container(shared, bytes(1024)))
    reg("resources", "inside-directory.res", container([(10, "A", 4, 20)], bytes(8)))
    # A stream string whose count is cut short (found by fuzzing).
    reg("streamstring", "count-cut-short.bin", bytes(3))
    # A form whose component names repeat in another case.
    reg("formfile", "same-name.dfm", b"object Form1: TFuzzForm\n  object A: TFuzzItem\n  end\n"
                                     b"  object a: TFuzzItem\n  end\nend\n")


def main():
    for folder in (ROOT, os.path.join(os.path.dirname(ROOT), "regressions")):
        for target in os.listdir(folder) if os.path.isdir(folder) else []:
            shutil.rmtree(os.path.join(folder, target))
    with tempfile.TemporaryDirectory() as work:
        made = pictures(work)
    containers(made)
    formfiles(made)
    streams()
    regions(made)
    xsettings()
    regressions()


if __name__ == "__main__":
    main()

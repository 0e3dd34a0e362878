"""Small documents written byte by byte for the end-to-end scripts and benchmarks."""
import io, struct, zlib


# A PDF of A4 pages: Helvetica text (a standard font, not embedded) and Korean text in a
# CID font through the predefined UniKS-UCS2-H character map.
def make_pdf(pages):
    objs = []
    def add(body):
        objs.append(body)
        return len(objs)
    font = add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    desc = add(b"<< /Type /FontDescriptor /FontName /HYGoThic-Medium /Flags 6 /FontBBox [-6 -145 1003 880] "
               b"/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 880 /StemV 93 >>")
    cid = add(b"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /HYGoThic-Medium /CIDSystemInfo "
              b"<< /Registry (Adobe) /Ordering (Korea1) /Supplement 1 >> /FontDescriptor %d 0 R /DW 1000 >>" % desc)
    kfont = add(b"<< /Type /Font /Subtype /Type0 /BaseFont /HYGoThic-Medium /Encoding /UniKS-UCS2-H "
                b"/DescendantFonts [%d 0 R] >>" % cid)
    pages_id = len(objs) + 1 + 2 * pages
    kids = []
    for i in range(pages):
        text = b"BT /F1 64 Tf 60 700 Td (Page %d) Tj ET BT /K1 40 Tf 60 600 Td <D55CAE00> Tj ET" % (i + 1)
        content = add(b"<< /Length %d >>\nstream\n" % len(text) + text + b"\nendstream")
        kids.append(add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 595 842] /Contents %d 0 R "
                        b"/Resources << /Font << /F1 %d 0 R /K1 %d 0 R >> >> >>" % (pages_id, content, font, kfont)))
    add(b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % k for k in kids), pages))
    catalog = add(b"<< /Type /Catalog /Pages %d 0 R >>" % pages_id)
    out = io.BytesIO(); out.write(b"%PDF-1.4\n")
    offsets = []
    for n, body in enumerate(objs, 1):
        offsets.append(out.tell()); out.write(b"%d 0 obj\n" % n + body + b"\nendobj\n")
    xref = out.tell()
    out.write(b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1))
    for o in offsets: out.write(b"%010d 00000 n \n" % o)
    out.write(b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, catalog, xref))
    return out.getvalue()

# Helvetica's advance widths (per 1000) of the characters of TURNED_TEXT.
_HELVETICA = {"T": 611, "u": 556, "r": 333, "n": 556, "e": 556, "d": 556, " ": 278, "p": 556, "a": 556, "g": 556,
              "w": 722, "o": 556, "s": 500}
TURNED_TEXT = "Turned page words"


def make_turned_pdf():
    """Two Letter pages that read upright only when turned as their /Rotate says: page 1 turned by 90
    with a CropBox off the origin, page 2 by 270. Each carries one line of Helvetica at 20 points,
    set along the page's turn, with a 1-point stroke 2 points under its baseline."""
    width = sum(_HELVETICA[c] for c in TURNED_TEXT) * 20 / 1000
    turned = [
        # /Rotate, CropBox, text matrix (a quarter turn left or right at the line's start), stroke
        (90, b"/CropBox [40 60 580 760] ", b"0 1 -1 0 300 200", (302, 200, 302, 200 + width)),
        (270, b"", b"0 -1 1 0 300 650", (298, 650, 298, 650 - width)),
    ]
    objs = []
    def add(body):
        objs.append(body)
        return len(objs)
    font = add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    pages_id = len(objs) + 1 + 2 * len(turned)
    kids = []
    for rotate, crop, matrix, (x1, y1, x2, y2) in turned:
        text = (b"q 0 G 1 w %.2f %.2f m %.2f %.2f l S Q BT /F1 20 Tf %s Tm (%s) Tj ET"
                % (x1, y1, x2, y2, matrix, TURNED_TEXT.encode()))
        content = add(b"<< /Length %d >>\nstream\n" % len(text) + text + b"\nendstream")
        kids.append(add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] %s/Rotate %d /Contents %d 0 R "
                        b"/Resources << /Font << /F1 %d 0 R >> >> >>" % (pages_id, crop, rotate, content, font)))
    add(b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(b"%d 0 R" % k for k in kids), len(kids)))
    catalog = add(b"<< /Type /Catalog /Pages %d 0 R >>" % pages_id)
    out = io.BytesIO(); out.write(b"%PDF-1.4\n")
    offsets = []
    for n, body in enumerate(objs, 1):
        offsets.append(out.tell()); out.write(b"%d 0 obj\n" % n + body + b"\nendobj\n")
    xref = out.tell()
    out.write(b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1))
    for o in offsets: out.write(b"%010d 00000 n \n" % o)
    out.write(b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, catalog, xref))
    return out.getvalue()

def make_png(w, h, rgb):
    raw = b"".join(b"\x00" + bytes(rgb) * w for _ in range(h))
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def make_bmp(w, h, rgb):
    """An uncompressed 24-bit BMP: large and very compressible, as scanner output often is."""
    row = bytes(rgb[::-1]) * w
    row += b"\x00" * ((4 - len(row) % 4) % 4)
    pixels = row * h
    header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels

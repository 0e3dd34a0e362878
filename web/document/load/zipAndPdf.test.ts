import { describe, expect, it } from "vitest";
import { zipSync, strToU8 } from "fflate";
import { PDFDocument } from "pdf-lib";
import { readZipEntries } from "./zipEntries";
import { openPdfDocument } from "./pdfDocument";

async function makePdf(pages: number, size: [number, number] = [595, 842]): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  for (let i = 0; i < pages; i++) pdf.addPage(size);
  return pdf.save();
}

const png = (tag: string) => strToU8(`png-bytes-${tag}`);
const archive = (bytes: Uint8Array) => new Blob([bytes as Uint8Array<ArrayBuffer>]);

describe("zip entries", () => {
  it("keeps only the name after the last slash, and sorts names naturally", async () => {
    const zip = zipSync({
      "book/p10.png": png("10"),
      "../../etc/p2.png": png("2"),
      "/abs/P1.png": png("1"),
      "book/": new Uint8Array(0),
      "cover.JPG": png("c"),
    });
    const { entries, errors } = await readZipEntries(archive(zip), "comic.zip");
    expect(entries.map((e) => [e.name, e.kind])).toEqual([
      ["cover.JPG", "image"],
      ["P1.png", "image"],
      ["p2.png", "image"],
      ["p10.png", "image"],
    ]);
    expect(new TextDecoder().decode(await entries[2]!.read())).toBe("png-bytes-2");
    expect(errors).toEqual([]);
  });

  it("lists entries of other kinds under the archive's name and does not inflate them", async () => {
    const zip = zipSync({ "a/readme.txt": strToU8("hi"), "b.pdf": strToU8("%PDF"), "noext": strToU8("x") });
    const { entries, errors } = await readZipEntries(archive(zip), "mix.zip");
    expect(entries.map((e) => e.name)).toEqual(["b.pdf"]);
    expect(entries[0]!.kind).toBe("pdf");
    expect(errors).toEqual(["mix.zip/readme.txt", "mix.zip/noext"]);
  });

  it("refuses entries whose declared size is over the limits", async () => {
    const zeros = new Uint8Array(4000);
    const zip = zipSync({ "1.png": zeros, "2.png": zeros, "3.png": new Uint8Array(9000) }, { level: 9 });
    const { entries, errors } = await readZipEntries(archive(zip), "bomb.zip", { entryBytes: 5000, totalBytes: 6000 });
    expect(entries.map((e) => e.name)).toEqual(["1.png"]);
    expect(errors).toEqual(["bomb.zip/2.png", "bomb.zip/3.png"]);
  });

  it("never inflates an entry past the size it declares", async () => {
    const zip = zipSync({ "a.png": new Uint8Array(2_000_000) }, { level: 9 });
    const view = new DataView(zip.buffer, zip.byteOffset, zip.byteLength);
    let central = -1;
    for (let i = zip.length - 22; i >= 0; i--) if (view.getUint32(i, true) === 0x02014b50) central = i;
    view.setUint32(central + 24, 100, true); // the central directory now claims 100 bytes
    const { entries } = await readZipEntries(archive(zip), "liar.zip", { entryBytes: 1000, totalBytes: 1000 });
    expect((await entries[0]!.read()).length).toBe(100);
  });

  it("reads stored and deflated entries alike, each as often as asked", async () => {
    const big = Uint8Array.from({ length: 50_000 }, (_, i) => (i * 7) % 251);
    const zip = zipSync({ "a.png": [big, { level: 0 }], "b.png": [big, { level: 9 }], "모음/c.png": png("c") });
    const { entries } = await readZipEntries(archive(zip), "two.zip");
    expect(entries.map((e) => e.name)).toEqual(["a.png", "b.png", "c.png"]);
    expect(await entries[0]!.read()).toEqual(big);
    expect(await entries[1]!.read()).toEqual(big);
    expect(await entries[1]!.read()).toEqual(big);
  });

  it("reads an entry with its blob whatever its local header holds", async () => {
    const big = Uint8Array.from({ length: 50_000 }, (_, i) => (i * 13) % 251);
    const zip = zipSync({
      "a.png": [big, { level: 0 }],
      // a local extra field of 3 KB, far longer than archivers usually write
      "b.png": [big, { level: 0, extra: { 0xcafe: new Uint8Array(3000).fill(7) } }],
      "c.png": [big, { level: 9 }],
      "d.png": [big.subarray(0, 10), { level: 0 }],
    });
    const { entries } = await readZipEntries(archive(zip), "heads.zip");
    for (const entry of entries) {
      const want = entry.name === "d.png" ? big.subarray(0, 10) : big;
      const { bytes, blob } = await entry.readWithBlob("image/png");
      expect([entry.name, bytes]).toEqual([entry.name, want]);
      expect(new Uint8Array(await blob.arrayBuffer())).toEqual(want);
      expect(blob.type).toBe("image/png");
      expect(await entry.read()).toEqual(want);
    }
  });

  it("lists an archive whose entry is damaged, and fails only that entry's read", async () => {
    const zip = zipSync({ "a.png": new Uint8Array(5000).fill(1), "b.png": png("b") }, { level: 9 });
    const view = new DataView(zip.buffer, zip.byteOffset, zip.byteLength);
    view.setUint32(0, 0x12345678, true); // a.png's local header is gone
    const { entries } = await readZipEntries(archive(zip), "hurt.zip");
    expect(entries.map((e) => e.name)).toEqual(["a.png", "b.png"]);
    await expect(entries[0]!.read()).rejects.toThrow();
    expect(new TextDecoder().decode(await entries[1]!.read())).toBe("png-bytes-b");
  });

  it("rejects what is not an archive", async () => {
    await expect(readZipEntries(archive(strToU8("not a zip at all")), "x.zip")).rejects.toThrow();
    await expect(readZipEntries(archive(new Uint8Array(0)), "empty.zip")).rejects.toThrow();
  });
});

describe("opening PDFs", () => {
  it("opens a document from a copy and leaves the caller's bytes whole", async () => {
    const bytes = await makePdf(3);
    const before = bytes.slice();
    const doc = await openPdfDocument(bytes);
    expect(doc.numPages).toBe(3);
    expect(bytes).toEqual(before);
    const page = await doc.getPage(2);
    const viewport = page.getViewport({ scale: 2 });
    expect([viewport.width, viewport.height]).toEqual([1190, 1684]);
    await doc.destroy();
  });

  it.each([
    ["garbage", strToU8("hello, not a pdf")],
    ["empty", new Uint8Array(0)],
  ])("fails for %s bytes", async (_, bytes) => {
    await expect(openPdfDocument(bytes)).rejects.toThrow();
  });

  it("opens a PDF that sits in a zip", async () => {
    const zip = zipSync({ "docs/b.pdf": await makePdf(2), "docs/a.pdf": await makePdf(1) });
    const { entries } = await readZipEntries(archive(zip), "docs.zip");
    expect(entries.map((e) => e.name)).toEqual(["a.pdf", "b.pdf"]);
    const docs = await Promise.all(entries.map(async (e) => openPdfDocument(await e.read())));
    expect(docs.map((d) => d.numPages)).toEqual([1, 2]);
  });
});

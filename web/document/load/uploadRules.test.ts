import { describe, expect, it } from "vitest";
import { localize } from "../../shell/i18n";
import { extensionOf, kindByExtension, kindOfFile, uploadRefusal, type FileKind } from "./fileKind";
import { compareNatural, sortNatural } from "./naturalOrder";
import { fileErrorNotice, isUserCancellation, uploadTexts } from "./texts";

const ko = (a: string, b: string, c?: string) => localize("KO", a, b, c);
const en = (a: string, b: string, c?: string) => localize("EN", a, b, c);
const jp = (a: string, b: string, c?: string) => localize("JP", a, b, c);

describe("kind of a file", () => {
  it.each<[string, string, FileKind]>([
    ["scan.JPG", "", "image"],
    ["photo", "image/heic", "image"],
    ["page.webp", "", "image"],
    ["anim.gif", "", "image"],
    ["old.bmp", "", "image"],
    ["doc.PDF", "", "pdf"],
    ["noext", "application/pdf", "pdf"],
    ["bundle.zip", "", "zip"],
    ["bundle", "application/x-zip-compressed", "zip"],
    ["bundle", "application/zip", "zip"],
    ["notes.txt", "text/plain", "other"],
    ["archive.tar.gz", "", "other"],
    ["", "", "other"],
    // the MIME type wins over a misleading extension only when it names an image
    ["picture.pdf", "image/png", "image"],
  ])("%s (%s) is %s", (name, type, kind) => {
    expect(kindOfFile({ name, type })).toBe(kind);
  });

  it("takes the text after the last dot, lower-cased", () => {
    expect(extensionOf("a.b.PNG")).toBe("png");
    expect(extensionOf("README")).toBe("");
    expect(kindByExtension("x.tiff")).toBe("other");
  });
});

describe("refused combinations", () => {
  it.each<[FileKind[], ReturnType<typeof uploadRefusal>]>([
    [["zip", "zip"], "several-zips"],
    [["zip", "zip", "pdf"], "several-zips"],
    [["zip", "pdf"], "zip-with-others"],
    [["image", "zip"], "zip-with-others"],
    [["pdf", "image"], "pdf-with-images"],
    [["zip", "other"], null],
    [["pdf", "pdf", "other"], null],
    [["image", "image"], null],
    [["other", "other"], null],
    [[], null],
  ])("%j gives %s", (kinds, refusal) => {
    expect(uploadRefusal(kinds)).toBe(refusal);
  });
});

describe("natural order", () => {
  it("compares runs of digits by value and ignores case and accents", () => {
    const names = ["p10.png", "p2.png", "P1.png"];
    expect(sortNatural(names, (n) => n)).toEqual(["P1.png", "p2.png", "p10.png"]);
    expect(compareNatural("2", "10")).toBeLessThan(0);
    expect(compareNatural("page-9", "page-09")).toBe(0);
    expect(compareNatural("é1", "E1")).toBe(0);
    expect(compareNatural("ch2 p10", "ch10 p2")).toBeLessThan(0);
  });

  it("keeps entries with equal names in their given order", () => {
    const entries = [
      { name: "a.png", at: 1 },
      { name: "B.png", at: 2 },
      { name: "A.png", at: 3 },
      { name: "á.png", at: 4 },
    ];
    expect(sortNatural(entries, (e) => e.name).map((e) => e.at)).toEqual([1, 3, 4, 2]);
  });
});

describe("file-error notice", () => {
  const names = Array.from({ length: 12 }, (_, i) => `bad${i + 1}.png`);

  it("lists eight names and counts the rest", () => {
    const text = fileErrorNotice(ko, names)!;
    const lines = text.split("\n");
    expect(lines[0]).toBe("다음 파일을 열 수 없습니다 (손상되었거나 지원하지 않는 형식):");
    expect(lines.slice(1, 9)).toEqual(names.slice(0, 8).map((n) => `• ${n}`));
    expect(lines[9]).toBe("…외 4개");
    expect(lines).toHaveLength(10);
  });

  it("has no tail at exactly eight names", () => {
    expect(fileErrorNotice(ko, names.slice(0, 8))!.split("\n")).toHaveLength(9);
  });

  it("uses the interface language", () => {
    expect(fileErrorNotice(en, names)!.endsWith("\n…and 4 more")).toBe(true);
    expect(fileErrorNotice(jp, names)!.startsWith("次のファイルを開けません")).toBe(true);
    expect(fileErrorNotice(jp, names)!.endsWith("\n…他 4 件")).toBe(true);
  });

  it("leaves out the user's own cancellations, in any language", () => {
    const entries = [
      uploadTexts.cancelled(ko, "a.zip"),
      uploadTexts.cancelled(en, "b.zip"),
      uploadTexts.cancelled(jp, "c.zip"),
    ];
    expect(entries.every(isUserCancellation)).toBe(true);
    expect(fileErrorNotice(ko, entries)).toBeNull();
    expect(fileErrorNotice(ko, [...entries, "x.txt"])).toBe(
      "다음 파일을 열 수 없습니다 (손상되었거나 지원하지 않는 형식):\n• x.txt",
    );
    expect(fileErrorNotice(ko, [])).toBeNull();
  });
});

describe("names made from counts", () => {
  it("names image groups in the interface language", () => {
    expect(uploadTexts.imageGroupName(ko, 3)).toBe("3장 이미지");
    expect(uploadTexts.imageGroupName(en, 3)).toBe("3 images");
    expect(uploadTexts.zipImageGroupName(ko, "comic.zip", 3)).toBe("comic.zip (3장)");
    expect(uploadTexts.zipConfirmText(ko, "c.zip", 2, false)).toBe(
      "c.zip: 2개 이미지 파일 (예상 2+ 페이지).\n큰 토큰량이 발생할 수 있습니다 (번역 비용은 페이지 단위로 동일).\n진행하시겠습니까?",
    );
    expect(uploadTexts.zipConfirmText(en, "c.zip", 2, true).startsWith("c.zip: 2 PDF files (~2+ pages).")).toBe(true);
  });
});

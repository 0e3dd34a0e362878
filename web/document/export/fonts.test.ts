// Font downloads through the real fetch client against a font server on 127.0.0.1.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { readFileSync } from "node:fs";
import { clearFontCache, fetchFirstAvailableFont, fetchFontBytes, FONT_URLS, trueTypeProblem } from "./fonts";
import { parseAppSettings, setAppSettings } from "../../shell/appSettings";
import { SYSTEM_FONTS, startFontServer, useFontServer } from "./testing/fontServer";

const server = useFontServer();
const url = (path: string) => `${server.base}${path}`;

beforeEach(() => {
  clearFontCache();
  server.requests.length = 0;
});
afterEach(() => {
  setAppSettings(null);
});

describe("fetchFontBytes", () => {
  it("downloads a font once per address and answers later calls from the cache", async () => {
    const first = await fetchFontBytes(url("/fonts/NanumGothic.ttf"));
    expect(Buffer.from(first).equals(readFileSync(SYSTEM_FONTS.korean))).toBe(true);
    const [again, parallel] = await Promise.all([fetchFontBytes(url("/fonts/NanumGothic.ttf")), fetchFontBytes(url("/fonts/NanumGothic.ttf"))]);
    expect(again).toBe(first);
    expect(parallel).toBe(first);
    expect(server.requests).toEqual(["/fonts/NanumGothic.ttf"]);
    expect(console.log).toHaveBeenCalledWith("[pdfExport] 폰트 다운로드 중:", url("/fonts/NanumGothic.ttf"));
    expect(console.log).toHaveBeenCalledWith(`[pdfExport] TTF 다운로드 완료 (${Math.round(first.length / 1024)} KB):`, "NanumGothic.ttf");
  });

  it("logs the status of a failed download", async () => {
    await expect(fetchFontBytes(url("/missing.ttf"))).rejects.toThrow();
    expect(console.warn).toHaveBeenCalledWith("[pdfExport] 폰트 404:", url("/missing.ttf"));
  });

  it("shares one download between calls that come while it runs", async () => {
    const [a, b] = await Promise.all([fetchFontBytes(url("/fonts/ipag.ttf")), fetchFontBytes(url("/fonts/ipag.ttf"))]);
    expect(a).toBe(b);
    expect(server.requests).toEqual(["/fonts/ipag.ttf"]);
  });

  it.each([
    ["a 404", "/missing.ttf", "폰트 다운로드 실패 (404)"],
    ["CFF-flavoured OpenType data", "/cff.otf", "OTF format rejected"],
    ["an HTML page", "/html", "not a TrueType font"],
    ["a font cut off halfway", "/truncated.ttf", "cut off"],
    ["a 50 MB file that says so", "/big.ttf", "too large"],
    ["a 50 MB file that does not say so", "/big-unsized.ttf", "too large"],
  ])("refuses %s, and does not keep the failure", async (_name, path, message) => {
    await expect(fetchFontBytes(url(path))).rejects.toThrow(message);
    await expect(fetchFontBytes(url(path))).rejects.toThrow(message);
    expect(server.requests).toEqual([path, path]);
  });

  it("gives up on a server that never answers", async () => {
    await expect(fetchFontBytes(url("/hang.ttf"), { timeoutMs: 300 })).rejects.toThrow("timed out");
  });

  it("fails on an address nobody listens at", async () => {
    const closed = await startFontServer();
    const dead = `${closed.base}/fonts/NanumGothic.ttf`;
    await closed.close();
    await expect(fetchFontBytes(dead)).rejects.toBeTruthy();
  });
});

describe("fetchFirstAvailableFont", () => {
  it("tries the addresses in order and stops at the first that downloads", async () => {
    const bytes = await fetchFirstAvailableFont([url("/missing.ttf"), url("/cff.otf"), url("/fonts/NotoSans-Regular.ttf"), url("/fonts/ipag.ttf")]);
    expect(bytes.length).toBe(readFileSync(SYSTEM_FONTS.latin).length);
    expect(server.requests).toEqual(["/missing.ttf", "/cff.otf", "/fonts/NotoSans-Regular.ttf"]);
  });

  it.each([
    [[] as string[], "모든 폰트 URL 실패"],
    [["/cff.otf", "/missing.ttf"], "폰트 다운로드 실패 (404)"],
    [["/missing.ttf", "/cff.otf"], "OTF format rejected"],
  ])("fails over %j with %s", async (paths, message) => {
    await expect(fetchFirstAvailableFont(paths.map(url))).rejects.toThrow(message);
  });
});

describe("font data and addresses", () => {
  it.each([
    ["Debian's Korean TrueType font", () => readFileSync(SYSTEM_FONTS.korean), null],
    ["too short", () => new Uint8Array([0, 1, 0]), "not a font file"],
    ["a collection", () => new TextEncoder().encode("ttcf" + "\0".repeat(40)), "not a TrueType font"],
    ["a directory promising more tables than there are", () => new Uint8Array([0, 1, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0]), "font table directory cut off"],
  ])("%s", (_name, bytes, problem) => {
    expect(trueTypeProblem(new Uint8Array(bytes()))).toBe(problem);
  });

  it("reads each target language's addresses from the program's settings", () => {
    setAppSettings(
      parseAppSettings({ font_urls: { KO: ["http://fonts.test/a.ttf", "http://fonts.test/b.ttf"], JP: ["http://fonts.test/j.ttf"], EN: [] } }),
    );
    expect(FONT_URLS.KO).toEqual(["http://fonts.test/a.ttf", "http://fonts.test/b.ttf"]);
    expect(FONT_URLS.JP).toEqual(["http://fonts.test/j.ttf"]);
    expect(FONT_URLS.EN).toEqual([]);
  });
});

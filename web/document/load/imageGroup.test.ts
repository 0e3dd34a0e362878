import { describe, expect, it } from "vitest";
import { loadImageGroup, type DecodedImage, type GroupEntry } from "./imageGroup";

/** A decode whose answers the test releases one by one, in any order. */
function controlledDecode() {
  const waiting = new Map<string, { resolve: (size: { width: number; height: number }) => void; reject: (e: Error) => void }>();
  const decode = (picture: { dataUrl: string }) =>
    new Promise<{ width: number; height: number }>((resolve, reject) => waiting.set(picture.dataUrl, { resolve, reject }));
  const settle = async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  };
  return {
    decode,
    waiting,
    async ok(dataUrl: string, width = 1) {
      waiting.get(dataUrl)!.resolve({ width, height: 2 });
      waiting.delete(dataUrl);
      await settle();
    },
    async fail(dataUrl: string) {
      waiting.get(dataUrl)!.reject(new Error("bad"));
      waiting.delete(dataUrl);
      await settle();
    },
    settle,
  };
}

const entries = (names: string[]): GroupEntry[] => names.map((name) => ({ name, picture: { dataUrl: `url-${name}` } }));

describe("loading an image group", () => {
  it("hands the images on in entry order, the first batch at once and later ones gathered", async () => {
    const d = controlledDecode();
    let clock = 0;
    const batches: string[][] = [];
    const done = loadImageGroup(entries(["a", "b", "c", "d", "e"]), {
      decode: d.decode,
      take: (batch: DecodedImage[]) => (batches.push(batch.map((i) => i.name)), true),
      concurrency: 2,
      batchMs: () => 100,
      now: () => clock,
    });
    await d.settle();
    expect([...d.waiting.keys()]).toEqual(["url-a", "url-b"]); // two at a time
    await d.ok("url-b"); // out of order: waits for a
    expect(batches).toEqual([]);
    await d.ok("url-a");
    expect(batches).toEqual([["a", "b"]]);
    clock = 50;
    await d.ok("url-c");
    await d.ok("url-d");
    expect(batches).toEqual([["a", "b"]]); // gathering
    clock = 150;
    await d.ok("url-e");
    expect(batches).toEqual([["a", "b"], ["c", "d", "e"]]);
    expect(await done).toEqual({ unreadable: [], failed: [], stopped: false });
  });

  it("tells entries that cannot be read from those that do not decode, each in entry order", async () => {
    const d = controlledDecode();
    const taken: DecodedImage[] = [];
    const list: GroupEntry[] = [
      { name: "bad-read", picture: () => Promise.reject(new Error("gone")) },
      { name: "x", picture: () => Promise.resolve({ dataUrl: "url-x" }) },
      { name: "junk", picture: { dataUrl: "url-junk" } },
      { name: "y", picture: { dataUrl: "url-y" } },
    ];
    const done = loadImageGroup(list, { decode: d.decode, take: (b) => (taken.push(...b), true), concurrency: 4, batchMs: () => 0, now: () => 0 });
    await d.settle();
    await d.fail("url-junk");
    await d.ok("url-y", 9);
    await d.ok("url-x", 7);
    expect(await done).toEqual({ unreadable: ["bad-read"], failed: ["junk"], stopped: false });
    expect(taken).toEqual([
      { name: "x", dataUrl: "url-x", width: 7, height: 2 },
      { name: "y", dataUrl: "url-y", width: 9, height: 2 },
    ]);
  });

  it("reads nothing more once the taker says stop", async () => {
    const d = controlledDecode();
    const read: string[] = [];
    const list: GroupEntry[] = ["a", "b", "c", "d"].map((name) => ({ name, picture: async () => (read.push(name), { dataUrl: `url-${name}` }) }));
    const done = loadImageGroup(list, { decode: d.decode, take: () => false, concurrency: 1, batchMs: () => 0, now: () => 0 });
    await d.settle();
    await d.ok("url-a");
    expect(await done).toEqual({ unreadable: [], failed: [], stopped: true });
    expect(read).toEqual(["a"]);
  });
});

import { describe, expect, it } from "vitest";
import { CurrentPageMark, PictureCache } from "./thumbnailCache";

describe("picture cache", () => {
  it("wakes only the listeners of the page whose picture arrives, until they unsubscribe", () => {
    const cache = new PictureCache();
    const heard: string[] = [];
    const stopA = cache.subscribe("a", () => heard.push(`a:${cache.get("a")}`));
    cache.subscribe("b", () => heard.push(`b:${cache.get("b")}`));
    cache.set("a", "pic-a");
    cache.set("b", "pic-b");
    stopA();
    cache.set("a", "pic-a2");
    expect(heard).toEqual(["a:pic-a", "b:pic-b"]);
    expect(cache.get("a")).toBe("pic-a2");
  });

  it("with a schedule, shows the first picture at once and gathers the next ones", () => {
    const flushes: (() => void)[] = [];
    const cache = new PictureCache((flush) => flushes.push(flush));
    const heard: string[] = [];
    for (const id of ["a", "b", "c", "d"]) cache.subscribe(id, () => heard.push(id));
    cache.set("a", "1");
    cache.set("b", "2");
    cache.set("c", "3");
    expect(heard).toEqual(["a"]);
    expect(flushes).toHaveLength(1);
    // the pictures are there for the pass already; only the views wait
    expect(cache.has("c")).toBe(true);
    flushes.shift()!();
    expect(heard).toEqual(["a", "b", "c"]);
    cache.set("d", "4");
    expect(flushes).toHaveLength(1);
    flushes.shift()!();
    expect(heard).toEqual(["a", "b", "c", "d"]);
  });

  it("forgets the pictures of pages that are gone and tells their thumbnails", () => {
    const cache = new PictureCache();
    const heard: string[] = [];
    cache.set("a", "1");
    cache.set("b", "2");
    cache.subscribe("b", () => heard.push(`b:${String(cache.get("b"))}`));
    cache.keepOnly(new Set(["a"]));
    expect([cache.size, cache.has("a"), cache.has("b")]).toEqual([1, true, false]);
    expect(heard).toEqual(["b:undefined"]);
    cache.keepOnly(new Set());
    expect(cache.size).toBe(0);
  });
});

describe("current page mark", () => {
  it("wakes only the page that stops being current and the one that becomes it", () => {
    const mark = new CurrentPageMark("a");
    const heard: string[] = [];
    for (const id of ["a", "b", "c"]) mark.subscribe(id, () => heard.push(`${id}:${mark.is(id)}`));
    mark.set("b");
    mark.set("b");
    expect(heard).toEqual(["a:false", "b:true"]);
    mark.set(null);
    expect(heard).toEqual(["a:false", "b:true", "b:false"]);
    mark.set("c");
    expect(heard.slice(3)).toEqual(["c:true"]);
  });
});

import { describe, expect, it } from "vitest";
import type { DownloadEvent, UpdateInfo } from "../shell/bridge";
import { memoryStorage } from "../testing/memoryStorage";
import {
  INITIAL_UPDATE_STATE,
  SNOOZE_KEY,
  SNOOZE_MS,
  isSnoozed,
  progressPercent,
  storeSnooze,
  updateReducer,
  type UpdateEvent,
  type UpdatePhase,
  type UpdateState,
} from "./updateState";

const T = 1_700_000_000_000;

describe("snooze", () => {
  it.each([
    ["at the moment of snoozing", T, true],
    ["one millisecond before the end", T + 86_400_000 - 1, true],
    ["at the end", T + 86_400_000, false],
    ["long after", T + 3 * 86_400_000, false],
  ])("a snooze stored at T holds %s", (_, now, snoozed) => {
    const storage = memoryStorage();
    storeSnooze(storage, T);
    expect(storage.data.get(SNOOZE_KEY)).toBe(String(T + SNOOZE_MS));
    expect(isSnoozed(storage, now)).toBe(snoozed);
  });

  it.each([
    ["absent", undefined],
    ["not a number", "tomorrow"],
    ["empty", ""],
    ["NaN", "NaN"],
    ["in the past", String(T - 1)],
  ])("a stored value %s does not suppress the check", (_, value) => {
    const storage = memoryStorage(value === undefined ? {} : { [SNOOZE_KEY]: value });
    expect(isSnoozed(storage, T)).toBe(false);
  });

  it("a storage that throws counts as no snooze", () => {
    const broken = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("denied");
      },
    };
    expect(() => storeSnooze(broken, T)).not.toThrow();
    expect(isSnoozed(broken, T)).toBe(false);
  });
});

describe("progressPercent", () => {
  it.each([
    [0, null, null],
    [500, null, null],
    [500, 0, null],
    [0, 1000, 0],
    [4, 1000, 0],
    [5, 1000, 1],
    [333, 1000, 33],
    [999, 1000, 100],
    [1000, 1000, 100],
    [2500, 1000, 100],
  ])("%d of %s bytes is %s %", (downloaded, total, percent) => {
    expect(progressPercent({ downloaded, total })).toBe(percent);
  });
});

const update: UpdateInfo = { version: "2.0.0", currentVersion: "1.0.0", date: null, body: "notes" };

function run(events: UpdateEvent[], from: UpdateState = INITIAL_UPDATE_STATE): UpdateState {
  return events.reduce(updateReducer, from);
}

const started = (contentLength?: number): UpdateEvent => ({
  type: "download",
  event: { event: "Started", data: contentLength === undefined ? {} : { contentLength } } as DownloadEvent,
});
const chunk = (chunkLength: number): UpdateEvent => ({ type: "download", event: { event: "Progress", data: { chunkLength } } });
const finished: UpdateEvent = { type: "download", event: { event: "Finished" } };

describe("update phases", () => {
  it.each<[string, UpdateEvent[], UpdatePhase]>([
    ["a found update offers it", [{ type: "found", update }], "available"],
    ["update now downloads", [{ type: "found", update }, { type: "start" }], "downloading"],
    ["update now without an update does nothing", [{ type: "start" }], "idle"],
    ["the end of the download installs", [{ type: "found", update }, { type: "start" }, started(10), chunk(10), finished], "installing"],
    ["a completed install is done", [{ type: "found", update }, { type: "start" }, started(10), finished, { type: "installed" }], "done"],
    ["a failed download shows the error", [{ type: "found", update }, { type: "start" }, started(10), { type: "failed", error: "cut" }], "error"],
    ["a failed install shows the error", [{ type: "found", update }, { type: "start" }, finished, { type: "failed", error: "bad" }], "error"],
    ["later hides the offer", [{ type: "found", update }, { type: "snooze" }], "idle"],
    ["close hides the error", [{ type: "found", update }, { type: "start" }, { type: "failed", error: "x" }, { type: "snooze" }], "idle"],
    ["no snooze while downloading", [{ type: "found", update }, { type: "start" }, { type: "snooze" }], "downloading"],
    ["no snooze while installing", [{ type: "found", update }, { type: "start" }, finished, { type: "snooze" }], "installing"],
    ["a failure before update now is ignored", [{ type: "found", update }, { type: "failed", error: "x" }], "available"],
    ["progress before update now is ignored", [{ type: "found", update }, finished], "available"],
    ["a second start while downloading changes nothing", [{ type: "found", update }, { type: "start" }, chunk(5), { type: "start" }], "downloading"],
  ])("%s", (_, events, phase) => {
    expect(run(events).phase).toBe(phase);
  });

  it("counts the download's bytes from its start and keeps the error text", () => {
    const counted = run([{ type: "found", update }, { type: "start" }, started(1000), chunk(300), chunk(300)]);
    expect(counted.progress).toEqual({ downloaded: 600, total: 1000 });
    expect(progressPercent(counted.progress)).toBe(60);

    const noLength = run([{ type: "found", update }, { type: "start" }, started(), chunk(300)]);
    expect(noLength.progress).toEqual({ downloaded: 300, total: null });

    const failed = run([{ type: "failed", error: "signature mismatch" }], counted);
    expect(failed).toMatchObject({ phase: "error", error: "signature mismatch", update });
  });

  it("a manual download that cannot be opened says why in the error view, and nowhere else", () => {
    const offered = run([{ type: "found", update }]);
    expect(run([{ type: "openFailed", error: "no handler" }], offered)).toBe(offered);
    const failed = run([{ type: "start" }, { type: "failed", error: "signature mismatch" }], offered);
    expect(run([{ type: "openFailed", error: "no handler" }], failed)).toMatchObject({ phase: "error", error: "no handler", update });
  });
});

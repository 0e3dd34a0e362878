import { describe, expect, it } from "vitest";
import { createAppStore } from "../../shell/store";
import { watchElapsed, type TickerClock } from "./elapsedTicker";

/** A clock whose time and interval the test moves by hand. */
function handClock() {
  let time = 0;
  let tick: (() => void) | null = null;
  let nextFire = 0;
  let started = 0;
  const clock: TickerClock = {
    now: () => time,
    setInterval: (fn, ms) => {
      expect(ms).toBe(1000);
      started += 1;
      tick = fn;
      nextFire = time + ms;
      return started;
    },
    clearInterval: () => {
      tick = null;
    },
  };
  return {
    clock,
    /** Moves the time on by `ms`, firing the interval at each of its due times on the way. */
    advance(ms: number) {
      const target = time + ms;
      while (tick && nextFire <= target) {
        time = nextFire;
        nextFire += 1000;
        tick();
      }
      time = target;
    },
    get running() {
      return tick !== null;
    },
    get started() {
      return started;
    },
  };
}

describe("watchElapsed", () => {
  it("counts whole seconds only while translating, from 0 at every rise", () => {
    const store = createAppStore();
    const hand = handClock();
    const stop = watchElapsed(store, hand.clock);
    expect(hand.running).toBe(false);

    hand.advance(500);
    store.getState().setTranslatingExternal(true);
    expect(store.getState().elapsedSec).toBe(0);
    hand.advance(2600);
    expect(store.getState().elapsedSec).toBe(2);

    store.getState().setTranslatingExternal(false);
    expect([store.getState().elapsedSec, hand.running]).toEqual([0, false]);
    hand.advance(5000);
    expect(store.getState().elapsedSec).toBe(0);

    store.getState().setTranslatingExternal(true);
    expect(store.getState().elapsedSec).toBe(0);
    hand.advance(1000);
    expect(store.getState().elapsedSec).toBe(1);
    // Another change of the store does not restart the count.
    store.getState().setBusy(true);
    hand.advance(1000);
    expect([store.getState().elapsedSec, hand.started]).toEqual([2, 2]);

    stop();
    expect(hand.running).toBe(false);
  });

  it("starts counting at once when the work is already under way", () => {
    const store = createAppStore();
    store.getState().setTranslatingExternal(true);
    const hand = handClock();
    watchElapsed(store, hand.clock);
    hand.advance(3000);
    expect(store.getState().elapsedSec).toBe(3);
  });
});

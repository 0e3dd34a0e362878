import { describe, expect, it } from "vitest";
import { RunSeat } from "./runIdentity";

describe("RunSeat", () => {
  it("keeps one run current: a new run overtakes, a cancel retires, an old run's end changes nothing", () => {
    const seat = new RunSeat();
    expect(seat.running).toBe(false);

    const first = seat.begin("translate");
    expect([first.current, seat.running]).toEqual([true, true]);

    expect(seat.retire()).toBe(first);
    expect([first.current, seat.running]).toEqual([false, false]);

    const second = seat.begin("translate");
    expect(second.id).not.toBe(first.id);
    // The retired run's answer arrives and it ends: the newer run stays current.
    expect(seat.end(first)).toBe(false);
    expect([second.current, seat.running, seat.currentRun]).toEqual([true, true, second]);

    const third = seat.begin("partial");
    expect([second.current, third.current]).toEqual([false, true]);
    expect(seat.end(third)).toBe(true);
    expect([third.current, seat.running]).toEqual([false, false]);
    expect(seat.end(third)).toBe(false);
  });

  it("retires nothing when no run is current", () => {
    expect(new RunSeat().retire()).toBeNull();
  });
});

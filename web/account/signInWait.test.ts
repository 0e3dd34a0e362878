import { describe, expect, it } from "vitest";
import { SIGN_IN_WAIT_MS, signInWait } from "./signInWait";

describe("the wait of a sign-in for its callback", () => {
  it.each([
    ["nothing begun", [], [false]],
    ["begun and taken at once", ["begin"], [true, false]],
    ["taken just before the limit", ["begin", SIGN_IN_WAIT_MS - 1], [true]],
    ["taken at the limit", ["begin", SIGN_IN_WAIT_MS], [false]],
    ["ended by a session", ["begin", "end"], [false]],
    ["begun again after it ran out", ["begin", SIGN_IN_WAIT_MS * 2, "begin", 1000], [true, false]],
  ] as const)("%s", (_what, steps, takes) => {
    let clock = 5_000;
    const wait = signInWait(() => clock);
    for (const step of steps) {
      if (step === "begin") wait.begin();
      else if (step === "end") wait.end();
      else clock += step;
    }
    expect(takes.map(() => wait.take())).toEqual(takes);
  });
});

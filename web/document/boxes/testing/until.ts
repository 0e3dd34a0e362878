import { vi } from "vitest";

/** Waits until `condition` holds, polling; long enough for a busy machine. */
export async function until(condition: () => boolean, what = "condition"): Promise<void> {
  await vi.waitFor(
    () => {
      if (!condition()) throw new Error(`still waiting for ${what}`);
    },
    { timeout: 30_000, interval: 20 },
  );
}

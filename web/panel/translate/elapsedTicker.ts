// Counts the whole seconds of the work under way into `elapsedSec`: from 0 whenever `translating`
// turns on, once a second while it stays on, back to 0 when it goes off. No timer runs otherwise.
import type { AppStore } from "../../shell/store";

export interface TickerClock {
  now(): number;
  setInterval(tick: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

const realClock: TickerClock = {
  now: () => Date.now(),
  setInterval: (tick, ms) => setInterval(tick, ms),
  clearInterval: (handle) => clearInterval(handle as ReturnType<typeof setInterval>),
};

/** Starts following the store; gives the function that stops it. */
export function watchElapsed(store: AppStore, clock: TickerClock = realClock): () => void {
  let handle: unknown = null;
  let startedAt = 0;

  const stop = () => {
    if (handle !== null) clock.clearInterval(handle);
    handle = null;
  };
  const follow = (translating: boolean) => {
    if (translating && handle === null) {
      startedAt = clock.now();
      store.getState().setElapsedSec(0);
      handle = clock.setInterval(() => {
        store.getState().setElapsedSec(Math.floor((clock.now() - startedAt) / 1000));
      }, 1000);
    } else if (!translating && handle !== null) {
      stop();
      store.getState().setElapsedSec(0);
    }
  };

  follow(store.getState().translating);
  const unsubscribe = store.subscribe((state, previous) => {
    if (state.translating !== previous.translating) follow(state.translating);
  });
  return () => {
    unsubscribe();
    stop();
  };
}

// The page's side of the picture workers: a small pool, started on first use and ended after a
// while without work, so that an idle program holds none.
import type { PictureAnswer, PictureJob } from "./pictureWorker";

/** Workers at most: decodes of a group run side by side, one core left for the page. */
export const PICTURE_WORKERS = Math.max(1, Math.min(3, (globalThis.navigator?.hardwareConcurrency ?? 2) - 1));
const IDLE_MS = 15_000;

interface Member {
  worker: Worker;
  jobs: number;
}

let pool: Member[] | null = null;
let unavailable = false;
let idleTimer: ReturnType<typeof setTimeout> | undefined;
let nextId = 1;
const waiting = new Map<number, { member: Member; resolve: (answer: PictureAnswer) => void; reject: (error: Error) => void }>();

function endPool() {
  for (const member of pool ?? []) member.worker.terminate();
  pool = null;
}

function start(): Member[] | null {
  if (pool) return pool;
  if (unavailable || typeof Worker !== "function") return null;
  try {
    pool = Array.from({ length: PICTURE_WORKERS }, () => {
      const member: Member = { worker: new Worker(new URL("./pictureWorker.ts", import.meta.url), { type: "module" }), jobs: 0 };
      member.worker.addEventListener("message", (event: MessageEvent<PictureAnswer>) => settle(event.data.id, (job) => job.resolve(event.data)));
      // A worker that cannot run fails its jobs; the callers decode on the page instead, and so
      // does every later load.
      member.worker.addEventListener("error", () => {
        unavailable = true;
        for (const [id, job] of waiting) if (job.member === member) settle(id, (j) => j.reject(new Error("picture worker failed")));
      });
      return member;
    });
  } catch {
    unavailable = true;
    endPool();
    return null;
  }
  return pool;
}

function settle(id: number, how: (job: { resolve: (answer: PictureAnswer) => void; reject: (error: Error) => void }) => void) {
  const job = waiting.get(id);
  if (!job) return;
  waiting.delete(id);
  job.member.jobs -= 1;
  how(job);
  if (waiting.size === 0) {
    clearTimeout(idleTimer);
    idleTimer = setTimeout(() => waiting.size === 0 && endPool(), IDLE_MS);
  }
}

/**
 * Decodes a picture in a worker: its natural size and, when `side` > 0 and it is larger, a small
 * JPEG copy. Answers null when no worker can run here; the caller decodes on the page then.
 */
export function decodeInWorker(blob: Blob, side: number, quality: number): Promise<PictureAnswer> | null {
  const members = start();
  if (!members) return null;
  clearTimeout(idleTimer);
  const member = members.reduce((a, b) => (b.jobs < a.jobs ? b : a));
  const id = nextId++;
  member.jobs += 1;
  return new Promise((resolve, reject) => {
    waiting.set(id, { member, resolve, reject });
    const job: PictureJob = { id, blob, side, quality };
    member.worker.postMessage(job);
  });
}

// The images of one group are read and decoded a few at a time, and handed on in their order in
// batches, so that the first pages can be shown while the later ones still load, and the views are
// not rebuilt for every single page of a long comic.

/** An image as the group holds it: its data URL, and its bytes as a blob where they are at hand. */
export interface GroupPicture {
  dataUrl: string;
  blob?: Blob;
}

/** An image of a group, or a read that gives it when its turn comes. */
export interface GroupEntry {
  name: string;
  picture: GroupPicture | (() => Promise<GroupPicture>);
}

/** What decoding an image tells: its natural size, and a small copy of it when one was made. */
export interface Decoded {
  width: number;
  height: number;
  thumbnail?: string;
}

export interface DecodedImage extends Decoded {
  name: string;
  dataUrl: string;
}

export interface GroupLoadOptions {
  decode(picture: GroupPicture): Promise<Decoded>;
  /** Takes the next images that decoded, in entry order; answers false to stop the load. */
  take(batch: DecodedImage[]): boolean;
  /** Reads and decodes in flight at once. */
  concurrency: number;
  /** After the first batch, the time a batch waits to gather more images, by the number taken so far. */
  batchMs(taken: number): number;
  now(): number;
}

export interface GroupLoadOutcome {
  /** Names of the entries that could not be read, in entry order. */
  unreadable: string[];
  /** Names of the entries that were read but do not decode, in entry order. */
  failed: string[];
  /** The load was stopped by `take` before its end. */
  stopped: boolean;
}

type Result = { ok: DecodedImage } | { unreadable: string } | { failed: string };

async function loadOne(entry: GroupEntry, decode: GroupLoadOptions["decode"]): Promise<Result> {
  let picture: GroupPicture;
  try {
    picture = typeof entry.picture === "function" ? await entry.picture() : entry.picture;
  } catch {
    return { unreadable: entry.name };
  }
  try {
    return { ok: { ...(await decode(picture)), name: entry.name, dataUrl: picture.dataUrl } };
  } catch {
    return { failed: entry.name };
  }
}

export async function loadImageGroup(entries: readonly GroupEntry[], options: GroupLoadOptions): Promise<GroupLoadOutcome> {
  const results: (Result | undefined)[] = new Array(entries.length);
  const unreadable: string[] = [];
  const failed: string[] = [];
  let started = 0;
  let handedOn = 0;
  let taken = 0;
  let batch: DecodedImage[] = [];
  let lastBatch: number | null = null;
  let stopped = false;

  const handOn = (final: boolean) => {
    while (handedOn < entries.length && results[handedOn] !== undefined) {
      const result = results[handedOn]!;
      results[handedOn] = undefined;
      handedOn += 1;
      if ("ok" in result) batch.push(result.ok);
      else if ("unreadable" in result) unreadable.push(result.unreadable);
      else failed.push(result.failed);
    }
    if (stopped || batch.length === 0) return;
    if (!final && lastBatch !== null && options.now() - lastBatch < options.batchMs(taken)) return;
    const next = batch;
    batch = [];
    taken += next.length;
    lastBatch = options.now();
    if (!options.take(next)) stopped = true;
  };

  const worker = async () => {
    while (!stopped && started < entries.length) {
      const index = started++;
      results[index] = await loadOne(entries[index]!, options.decode);
      handOn(false);
    }
  };
  await Promise.all(Array.from({ length: Math.max(1, Math.min(options.concurrency, entries.length)) }, worker));
  handOn(true);
  return { unreadable, failed, stopped };
}

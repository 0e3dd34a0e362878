import { describe, expect, it } from "vitest";
import { installStreamIteration, streamChunks } from "./streamIteration";

function countingStream(n: number) {
  const state = { cancelled: false };
  let i = 0;
  const stream = new ReadableStream<number>({
    pull(controller) {
      if (i < n) controller.enqueue(i++);
      else controller.close();
    },
    cancel() {
      state.cancelled = true;
    },
  });
  return { stream, state };
}

describe("walking a stream", () => {
  it("yields every chunk in order and leaves the stream unlocked", async () => {
    const { stream, state } = countingStream(4);
    const seen: number[] = [];
    for await (const chunk of streamChunks(stream)) seen.push(chunk);
    expect(seen).toEqual([0, 1, 2, 3]);
    expect(stream.locked).toBe(false);
    expect(state.cancelled).toBe(false);
  });

  it("cancels the stream when the reader leaves early", async () => {
    const { stream, state } = countingStream(100);
    for await (const chunk of streamChunks(stream)) if (chunk === 2) break;
    expect(state.cancelled).toBe(true);
    expect(stream.locked).toBe(false);
  });

  it("gives a prototype without an iterator one, and leaves an existing one alone", async () => {
    class Bare {
      getReader() {
        return countingStream(2).stream.getReader();
      }
    }
    installStreamIteration(Bare.prototype);
    const seen: number[] = [];
    for await (const chunk of new Bare() as unknown as AsyncIterable<number>) seen.push(chunk);
    expect(seen).toEqual([0, 1]);

    const own = () => "own";
    const proto = { [Symbol.asyncIterator]: own };
    installStreamIteration(proto);
    expect(proto[Symbol.asyncIterator]).toBe(own);
  });
});

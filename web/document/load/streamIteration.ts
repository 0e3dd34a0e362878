// WebKit's ReadableStream cannot be walked with `for await`; pdf.js reads text content that way on
// the page's side. This gives streams the standard async iterator where the engine lacks it.

/** Reads a stream chunk by chunk; leaving early cancels it, as the standard iterator does. */
export async function* streamChunks<T>(stream: ReadableStream<T>): AsyncGenerator<T, void, undefined> {
  const reader = stream.getReader();
  let finished = false;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) {
        finished = true;
        return;
      }
      yield value;
    }
  } finally {
    if (!finished) await reader.cancel().catch(() => {});
    reader.releaseLock();
  }
}

export function installStreamIteration(proto: object | undefined = globalThis.ReadableStream?.prototype): void {
  if (!proto || typeof (proto as { [Symbol.asyncIterator]?: unknown })[Symbol.asyncIterator] === "function") return;
  Object.defineProperty(proto, Symbol.asyncIterator, {
    configurable: true,
    writable: true,
    value(this: ReadableStream) {
      return streamChunks(this);
    },
  });
}

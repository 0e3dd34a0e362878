// A font server on 127.0.0.1 for the export tests: real font files from the system's font
// packages, and the ways a server can go wrong.
import { afterAll, afterEach, beforeAll, beforeEach, vi } from "vitest";
import { createServer, type Server } from "node:http";
import { readFileSync } from "node:fs";
import type { AddressInfo } from "node:net";

export const SYSTEM_FONTS = {
  korean: "/usr/share/fonts/truetype/nanum/NanumGothic.ttf",
  japanese: "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
  latin: "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
} as const;

export interface FontServer {
  base: string;
  /** Requests received, by path, in order. */
  requests: string[];
  close(): Promise<void>;
}

const BIG_BYTES = 50 * 1024 * 1024;

export async function startFontServer(): Promise<FontServer> {
  const files: Record<string, Uint8Array> = {
    "/fonts/NanumGothic.ttf": readFileSync(SYSTEM_FONTS.korean),
    "/fonts/ipag.ttf": readFileSync(SYSTEM_FONTS.japanese),
    "/fonts/NotoSans-Regular.ttf": readFileSync(SYSTEM_FONTS.latin),
  };
  const requests: string[] = [];
  const hanging = new Set<import("node:http").ServerResponse>();
  const server: Server = createServer((req, res) => {
    const path = req.url ?? "/";
    requests.push(path);
    const file = files[path];
    if (file) {
      res.writeHead(200, { "content-type": "font/ttf", "content-length": file.length });
      res.end(file);
    } else if (path === "/html") {
      res.writeHead(200, { "content-type": "text/html" });
      res.end("<!doctype html><html><body>Not a font</body></html>");
    } else if (path === "/truncated.ttf") {
      const whole = files["/fonts/NanumGothic.ttf"]!;
      res.writeHead(200, { "content-type": "font/ttf" });
      res.end(whole.subarray(0, whole.length >> 1));
    } else if (path === "/cff.otf") {
      const otto = new Uint8Array(64);
      otto.set([0x4f, 0x54, 0x54, 0x4f]);
      res.writeHead(200, { "content-type": "font/otf" });
      res.end(otto);
    } else if (path === "/big.ttf" || path === "/big-unsized.ttf") {
      // A TrueType header followed by 50 MB; the unsized one announces no length.
      const headers: Record<string, string | number> = { "content-type": "font/ttf" };
      if (path === "/big.ttf") headers["content-length"] = BIG_BYTES;
      res.writeHead(200, headers);
      const block = new Uint8Array(1024 * 1024);
      block.set([0, 1, 0, 0]);
      let sent = 0;
      const pump = () => {
        while (sent < BIG_BYTES) {
          sent += block.length;
          if (!res.write(block)) return void res.once("drain", pump);
        }
        res.end();
      };
      res.on("error", () => {});
      pump();
    } else if (path === "/hang.ttf") {
      hanging.add(res); // never answered
    } else {
      res.writeHead(404, { "content-type": "text/plain" });
      res.end("not found");
    }
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    base: `http://127.0.0.1:${port}`,
    requests,
    close: () =>
      new Promise<void>((resolve) => {
        for (const res of hanging) res.destroy();
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}

/**
 * For the test file that calls it: a font server started before its tests and closed after them,
 * with the writer's console lines silenced in each test (they are its log; the tests read its
 * results instead). Answers the server.
 */
export function useFontServer(): FontServer {
  let server: FontServer | null = null;
  beforeEach(() => {
    for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  });
  afterEach(() => {
    vi.restoreAllMocks();
  });
  beforeAll(async () => {
    server = await startFontServer();
  });
  afterAll(async () => {
    await server?.close();
  });
  return {
    get base() {
      return server!.base;
    },
    get requests() {
      return server!.requests;
    },
    close: () => server!.close(),
  };
}

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  currentWindowLabel,
  downloadAndInstall,
  invoke,
  isMaximized,
  listen,
  nativeTransport,
  onDeepLink,
  openUrl,
  setTransport,
  type DownloadEvent,
} from "./bridge";
import { errorText } from "./errorText";
import { FakeTransport } from "../testing/fakeTransport";

let transport: FakeTransport;

beforeEach(() => {
  transport = new FakeTransport();
  setTransport(transport);
});

afterEach(() => vi.unstubAllGlobals());

describe("invoke", () => {
  it("resolves with the answer and passes name and arguments through", async () => {
    transport.answer("translate_text", { translated: "hi" });
    await expect(invoke("translate_text", { sourceText: "안녕", targetLang: "EN" })).resolves.toEqual({ translated: "hi" });
    expect(transport.calls).toEqual([{ name: "translate_text", args: { sourceText: "안녕", targetLang: "EN" } }]);
  });

  it.each([
    ["a plain text", "Command foo not found", "Command foo not found"],
    ["an Error", new Error("base64 디코딩 실패: bad"), "base64 디코딩 실패: bad"],
    ["an object with a message", { message: "refused" }, "refused"],
    ["a number", 42, "42"],
  ])("rejects with %s as a plain string", async (_, reason, text) => {
    transport.answer("suggest_tool", () => {
      throw reason;
    });
    await expect(invoke("suggest_tool", { userPrompt: "" })).rejects.toBe(text);
    expect(errorText(reason)).toBe(text);
  });

  it("shell operations use their shell: names", async () => {
    transport.answer("shell:window.is_maximized", true);
    await expect(isMaximized()).resolves.toBe(true);
    await openUrl("https://example.com/");
    expect(transport.calls).toEqual([
      { name: "shell:window.is_maximized", args: {} },
      { name: "shell:opener.open_url", args: { url: "https://example.com/" } },
    ]);
  });
});

describe("listen", () => {
  it("registers in the page, tells the shell, and unlistens once", async () => {
    const seen: unknown[] = [];
    const stop = await listen("some-event", (p) => seen.push(p));
    transport.emit("some-event", 1);
    stop();
    stop();
    transport.emit("some-event", 2);
    expect(seen).toEqual([1]);
    expect(transport.calls).toEqual([
      { name: "shell:event.listen", args: { event: "some-event" } },
      { name: "shell:event.unlisten", args: { event: "some-event" } },
    ]);
  });

  it("a refused listen rejects with the text and leaves no handler behind", async () => {
    transport.answer("shell:event.listen", new Error("Command shell:event.listen not allowed by ACL"));
    const handler = vi.fn();
    await expect(listen("e", handler)).rejects.toBe("Command shell:event.listen not allowed by ACL");
    transport.emit("e", "x");
    expect(handler).not.toHaveBeenCalled();
  });

  it("deep links deliver the list of URL texts", async () => {
    const got: string[][] = [];
    await onDeepLink((urls) => got.push(urls));
    transport.emit("deep-link://new-url", ["qorvel://auth/callback?code=abc"]);
    transport.emit("deep-link://new-url", "not a list");
    transport.emit("deep-link://new-url", ["qorvel://a", 7]);
    expect(got).toEqual([["qorvel://auth/callback?code=abc"], ["qorvel://a"]]);
  });
});

describe("downloadAndInstall", () => {
  it("reports progress while installing and stops listening afterwards, also on failure", async () => {
    const events: DownloadEvent[] = [];
    transport.answer("shell:updater.download_and_install", () => {
      transport.emit("updater://download-progress", { event: "Started", data: { contentLength: 10 } });
      transport.emit("updater://download-progress", { event: "Progress", data: { chunkLength: 10 } });
      transport.emit("updater://download-progress", { event: "Finished" });
      return null;
    });
    await downloadAndInstall((e) => events.push(e));
    expect(events.map((e) => e.event)).toEqual(["Started", "Progress", "Finished"]);

    transport.answer("shell:updater.download_and_install", new Error("signature mismatch"));
    await expect(downloadAndInstall(() => {})).rejects.toBe("signature mismatch");
    expect(transport.callsOf("shell:event.unlisten")).toHaveLength(2);
    expect(transport.listeners.get("updater://download-progress")?.size ?? 0).toBe(0);
  });
});

describe("native transport", () => {
  function installHost(label: unknown) {
    const listeners = new Map<string, Set<(p: unknown) => void>>();
    const host = {
      label,
      invoke: vi.fn((cmd: string) => (cmd === "suggest_tool" ? Promise.reject(new Error("nope")) : Promise.resolve({ cmd }))),
      listeners,
      dispatch: (event: string, payload: unknown) => listeners.get(event)?.forEach((fn) => fn(payload)),
    };
    vi.stubGlobal("window", { __QORVEL__: host });
    setTransport(nativeTransport);
    return host;
  }

  it("goes through window.__QORVEL__ and its listener map", async () => {
    const host = installHost("overlay");
    await expect(invoke("window_action", { action: "close" })).resolves.toEqual({ cmd: "window_action" });
    expect(host.invoke).toHaveBeenCalledWith("window_action", { action: "close" });
    await expect(invoke("suggest_tool", { userPrompt: "" })).rejects.toBe("nope");
    await expect(currentWindowLabel()).resolves.toBe("overlay");

    const seen: unknown[] = [];
    const stop = await listen("deep-link://new-url", (p) => seen.push(p));
    host.dispatch("deep-link://new-url", ["qorvel://x"]);
    stop();
    host.dispatch("deep-link://new-url", ["qorvel://y"]);
    expect(seen).toEqual([["qorvel://x"]]);
    expect(host.listeners.has("deep-link://new-url")).toBe(false);
  });

  it("without the shell every call rejects and the label is unknown", async () => {
    vi.stubGlobal("window", {});
    setTransport(nativeTransport);
    await expect(invoke("set_user_lang", { lang: "ko" })).rejects.toBe("native shell not available");
    await expect(currentWindowLabel()).rejects.toBe("native shell not available");
    installHost(undefined);
    await expect(currentWindowLabel()).rejects.toBe("window label not available");
  });
});

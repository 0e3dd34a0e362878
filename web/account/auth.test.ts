import { afterEach, describe, expect, it, vi } from "vitest";
import { setTransport } from "../shell/bridge";
import { FakeTransport } from "../testing/fakeTransport";
import { registerAuthCallback } from "./auth";
import type { CallbackDeps } from "./authCallback";

afterEach(() => vi.restoreAllMocks());

function deps(seen: string[]): CallbackDeps {
  return {
    exchangeCodeForSession: async (code) => {
      seen.push(`exchange ${code}`);
      return { error: null, email: "a@b.c" };
    },
    setSession: async () => ({ error: null }),
    takeSignInWait: () => false,
    report: (text) => seen.push(`report ${text}`),
    log: () => {},
  };
}

describe("the callback listener", () => {
  it("handles each delivery of the deep-link event, writing the list masked", async () => {
    const transport = new FakeTransport();
    setTransport(transport);
    const logs: unknown[][] = [];
    vi.spyOn(console, "log").mockImplementation((...parts: unknown[]) => void logs.push(parts));
    const seen: string[] = [];
    await registerAuthCallback(deps(seen));
    expect(transport.callsOf("shell:event.listen")).toEqual([{ event: "deep-link://new-url" }]);
    transport.emit("deep-link://new-url", ["qorvel://auth/callback?code=SECRET", "qorvel://auth/callback?error=denied"]);
    await vi.waitFor(() => expect(seen).toEqual(["exchange SECRET", "report OAuth error: denied"]));
    expect(logs).toContainEqual(["[Auth] deep link received:", ["qorvel://auth/callback?code=***", "qorvel://auth/callback?error=denied"]]);
    expect(JSON.stringify(logs)).not.toContain("SECRET");
  });

  it("rejects when the shell refuses the listener, so the root can report it", async () => {
    const transport = new FakeTransport().answer("shell:event.listen", new Error("event.listen not allowed"));
    setTransport(transport);
    await expect(registerAuthCallback(deps([]))).rejects.toBe("event.listen not allowed");
    expect(transport.listeners.get("deep-link://new-url")?.size ?? 0).toBe(0);
  });
});

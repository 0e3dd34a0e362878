import { describe, expect, it } from "vitest";
import { handleCallbackUrl, handleCallbackUrls, maskCallbackUrl, type CallbackDeps, type CallbackOutcome } from "./authCallback";
import { SIGN_IN_WAIT_MS, signInWait } from "./signInWait";

interface Seen {
  reports: string[];
  logs: string[];
  exchanged: string[];
  sessions: { access_token: string; refresh_token: string }[];
}

function deps(options: { pending?: boolean; exchangeError?: string; setError?: string; throwOnExchange?: unknown } = {}) {
  const seen: Seen = { reports: [], logs: [], exchanged: [], sessions: [] };
  const wait = signInWait(() => 0);
  if (options.pending) wait.begin();
  const d: CallbackDeps = {
    exchangeCodeForSession: async (code) => {
      if (options.throwOnExchange !== undefined) throw options.throwOnExchange;
      seen.exchanged.push(code);
      return options.exchangeError ? { error: { message: options.exchangeError } } : { error: null, email: "a@b.c" };
    },
    setSession: async (tokens) => {
      seen.sessions.push(tokens);
      return { error: options.setError ? { message: options.setError } : null };
    },
    takeSignInWait: () => wait.take(),
    report: (text) => seen.reports.push(text),
    log: (...parts) => seen.logs.push(parts.map(String).join(" ")),
  };
  return { d, seen };
}

const longQuery = "x".repeat(300_000);

describe("sign-in callback", () => {
  const cases: {
    what: string;
    url: string;
    options?: Parameters<typeof deps>[0];
    outcome: CallbackOutcome;
    reports: string[];
    exchanged?: string[];
    sessions?: number;
    log?: string;
  }[] = [
    { what: "an address of another path", url: "qorvel://other/thing?code=c1", outcome: "skipped", reports: [], log: "[Auth] skipping non-auth URL: qorvel://other/thing?code=***" },
    { what: "another scheme", url: "https://example.com/auth/callback?code=c1", outcome: "skipped", reports: [] },
    { what: "an error in the query, also with a code", url: "qorvel://auth/callback?code=c1&error=access_denied", outcome: "oauth-error", reports: ["OAuth error: access_denied"], exchanged: [] },
    { what: "only an error description", url: "qorvel://auth/callback?error_description=User%20said%20no", outcome: "oauth-error", reports: ["OAuth error: User said no"] },
    { what: "the error wins over its description", url: "qorvel://auth/callback?error_description=d&error=e", outcome: "oauth-error", reports: ["OAuth error: e"] },
    { what: "a code", url: "qorvel://auth/callback?code=c1", outcome: "exchanged", reports: [], exchanged: ["c1"], log: "[Auth] session created: a@b.c" },
    { what: "a code the client cannot exchange", url: "qorvel://auth/callback?code=c2", options: { exchangeError: "invalid flow state" }, outcome: "exchange-failed", reports: ["exchangeCodeForSession 실패: invalid flow state"], exchanged: ["c2"] },
    { what: "fragment tokens while this page's sign-in awaits them", url: "qorvel://auth/callback#access_token=at&refresh_token=rt", options: { pending: true }, outcome: "fragment-set", reports: [], sessions: 1, log: "[Auth] session set from fragment" },
    { what: "fragment tokens with no sign-in begun here", url: "qorvel://auth/callback#access_token=at&refresh_token=rt", outcome: "fragment-ignored", reports: [], sessions: 0 },
    { what: "fragment tokens the client refuses", url: "qorvel://auth/callback#access_token=at&refresh_token=rt", options: { pending: true, setError: "bad token" }, outcome: "fragment-refused", reports: ["setSession 실패: bad token"], sessions: 1 },
    { what: "only one token", url: "qorvel://auth/callback#access_token=at", options: { pending: true }, outcome: "neither", reports: ["callback URL에 code/token 둘 다 없음: qorvel://auth/callback#access_token=***"], sessions: 0 },
    { what: "neither code nor tokens", url: "qorvel://auth/callback?state=s", outcome: "neither", reports: ["callback URL에 code/token 둘 다 없음: qorvel://auth/callback?state=s"] },
    { what: "a mangled fragment", url: "qorvel://auth/callback#%%%&&==", outcome: "neither", reports: ["callback URL에 code/token 둘 다 없음: qorvel://auth/callback#%%%&&=="] },
    { what: "an oversized query", url: `qorvel://auth/callback?state=${longQuery}`, outcome: "neither", reports: [`callback URL에 code/token 둘 다 없음: qorvel://auth/callback?state=${longQuery}`] },
    { what: "an exchange that throws", url: "qorvel://auth/callback?code=c3", options: { throwOnExchange: new Error("network down") }, outcome: "exception", reports: ["deep link 핸들러 예외: network down"] },
    { what: "an exchange that throws a non-error", url: "qorvel://auth/callback?code=c3", options: { throwOnExchange: "plain" }, outcome: "exception", reports: ["deep link 핸들러 예외: plain"] },
  ];

  it.each(cases)("$what", async (c) => {
    const { d, seen } = deps(c.options);
    expect(await handleCallbackUrl(c.url, d)).toBe(c.outcome);
    expect(seen.reports).toEqual(c.reports);
    if (c.exchanged) expect(seen.exchanged).toEqual(c.exchanged);
    if (c.sessions !== undefined) expect(seen.sessions.length).toBe(c.sessions);
    if (c.log) expect(seen.logs).toContain(c.log);
  });

  it("an address that cannot be parsed is reported, not thrown", async () => {
    // The fixed prefix makes the parser accept every such address; a broken parser stands in.
    const { d, seen } = deps();
    const original = globalThis.URL;
    globalThis.URL = class {
      constructor() {
        throw new TypeError("Invalid URL");
      }
    } as unknown as typeof URL;
    try {
      expect(await handleCallbackUrl("qorvel://auth/callback?code=x", d)).toBe("exception");
    } finally {
      globalThis.URL = original;
    }
    expect(seen.reports).toEqual(["deep link 핸들러 예외: Invalid URL"]);
  });

  it("handles the addresses of one delivery one after the other and goes on after a failure", async () => {
    const order: string[] = [];
    const { d } = deps();
    d.exchangeCodeForSession = async (code) => {
      order.push(`start ${code}`);
      await new Promise((r) => setTimeout(r, code === "slow" ? 20 : 0));
      order.push(`end ${code}`);
      if (code === "slow") throw new Error("boom");
      return { error: null, email: null };
    };
    const outcomes = await handleCallbackUrls(["qorvel://auth/callback?code=slow", "qorvel://auth/callback?code=fast"], d);
    expect(outcomes).toEqual(["exception", "exchanged"]);
    expect(order).toEqual(["start slow", "end slow", "start fast", "end fast"]);
  });

  it.each([
    ["a code", "qorvel://auth/callback?code=c1"],
    ["an error", "qorvel://auth/callback?error=access_denied"],
    ["fragment tokens", "qorvel://auth/callback#access_token=first&refresh_token=r1"],
    ["an address with neither", "qorvel://auth/callback?state=s"],
  ])("after %s answered the sign-in, fragment tokens are skipped", async (_what, first) => {
    const { d, seen } = deps({ pending: true });
    const crafted = "qorvel://auth/callback#access_token=crafted&refresh_token=r2";
    const outcomes = await handleCallbackUrls([first, crafted], d);
    expect(outcomes[1]).toBe("fragment-ignored");
    expect(seen.sessions.map((t) => t.access_token)).not.toContain("crafted");
  });

  it.each([
    [SIGN_IN_WAIT_MS - 1, "fragment-set"],
    [SIGN_IN_WAIT_MS, "fragment-ignored"],
    [SIGN_IN_WAIT_MS * 6, "fragment-ignored"],
  ] as const)("fragment tokens %i ms after the browser was opened: %s", async (after, outcome) => {
    let clock = 1_000_000;
    const wait = signInWait(() => clock);
    const { d, seen } = deps();
    d.takeSignInWait = () => wait.take();
    wait.begin();
    clock += after;
    expect(await handleCallbackUrl("qorvel://auth/callback#access_token=at&refresh_token=rt", d)).toBe(outcome);
    expect(seen.sessions).toHaveLength(outcome === "fragment-set" ? 1 : 0);
  });

  it("a non-auth address leaves the sign-in awaited", async () => {
    const { d, seen } = deps({ pending: true });
    await handleCallbackUrls(["qorvel://other/thing", "qorvel://auth/callback#access_token=at&refresh_token=rt"], d);
    expect(seen.sessions).toHaveLength(1);
  });

  it("never writes the code or a token to the console", async () => {
    const { d, seen } = deps({ pending: true });
    await handleCallbackUrls(
      ["qorvel://auth/callback?code=SECRETCODE", "qorvel://auth/callback#access_token=SECRETAT&refresh_token=SECRETRT", "qorvel://x?code=SECRETX"],
      d,
    );
    const all = [...seen.logs, ...seen.reports].join("\n");
    expect(all).not.toMatch(/SECRET/);
  });
});

describe("masking of callback addresses", () => {
  it.each([
    ["qorvel://auth/callback?code=abc&state=s", "qorvel://auth/callback?code=***&state=s"],
    ["qorvel://auth/callback#access_token=a&expires_in=3600&refresh_token=r", "qorvel://auth/callback#access_token=***&expires_in=3600&refresh_token=***"],
    ["qorvel://auth/callback?x=1#provider_token=p", "qorvel://auth/callback?x=1#provider_token=***"],
    ["qorvel://auth/callback?%63ode=abc", "qorvel://auth/callback?%63ode=***"],
    ["qorvel://auth/callback", "qorvel://auth/callback"],
    ["qorvel://auth/callback?codex=1", "qorvel://auth/callback?codex=1"],
  ])("%s", (url, masked) => {
    expect(maskCallbackUrl(url)).toBe(masked);
  });
});

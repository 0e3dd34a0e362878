import { describe, expect, it } from "vitest";
import type { AuthChangeEvent, Session } from "@supabase/supabase-js";
import type { AuthClient } from "./authClient";
import type { AuthState } from "./authSlice";
import { followAuth } from "./useAuth";

function session(token: string, email: string): Session {
  return { access_token: token, user: { email } } as unknown as Session;
}

function fakeClient(stored: () => Promise<unknown>) {
  let listener: ((event: AuthChangeEvent, s: Session | null) => void) | null = null;
  let unsubscribed = false;
  const client = {
    getSession: stored,
    onAuthStateChange: (fn: typeof listener) => {
      listener = fn;
      return { data: { subscription: { unsubscribe: () => (unsubscribed = true) } } };
    },
  } as unknown as AuthClient;
  return { client, emit: (e: AuthChangeEvent, s: Session | null) => listener?.(e, s), unsubscribed: () => unsubscribed };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe("following the sign-in client", () => {
  it.each([
    ["a stored session", async () => ({ data: { session: session("t1", "a@b.c") }, error: null }), { loading: false, session: { access_token: "t1", user: { email: "a@b.c" } }, user: { email: "a@b.c" } }],
    ["no stored session", async () => ({ data: { session: null }, error: null }), { loading: false, session: null, user: null }],
    ["a question that fails", async () => ({ data: { session: null }, error: new Error("storage") }), { loading: false, session: null, user: null }],
    ["a question that rejects", async () => Promise.reject(new Error("boom")), { loading: false, session: null, user: null }],
  ])("%s", async (_what, stored, expected) => {
    const states: AuthState[] = [];
    const { client } = fakeClient(stored);
    followAuth(client, (s) => states.push(s));
    await flush();
    expect(states).toEqual([expected]);
  });

  it("follows every change until it is stopped", async () => {
    const states: AuthState[] = [];
    const { client, emit, unsubscribed } = fakeClient(async () => ({ data: { session: null }, error: null }));
    const stop = followAuth(client, (s) => states.push(s));
    await flush();
    emit("SIGNED_IN", session("t1", "a@b.c"));
    emit("TOKEN_REFRESHED", session("t2", "a@b.c"));
    emit("SIGNED_OUT", null);
    stop();
    emit("SIGNED_IN", session("t3", "a@b.c"));
    expect(states.map((s) => s.session?.access_token ?? null)).toEqual([null, "t1", "t2", null]);
    expect(unsubscribed()).toBe(true);
  });
});
